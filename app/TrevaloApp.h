// The application object: the framework's start hook builds the server picker and shows the
// main window. One per process (the program's static app; tests build their own).
#pragma once

#include "Cascade.h"
#include "TrevaloWindow.h"

#include <memory>

class ServerSelection;

class TrevaloApp : public CascadeApp {
public:
    TrevaloApp();
    ~TrevaloApp() override;

    // Builds and sets up the picker, watches the quit flag and materialises the main window.
    void OnAppInit() override;

    // Created by OnAppInit, shown only when the first connection fails; lives as long as the
    // application.
    std::unique_ptr<ServerSelection> pServerSelection;
    TrevaloWindow m_window;
};
