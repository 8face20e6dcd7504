// The whole application API of the framework and the scaler, for one include.
#pragma once

#include "CascadeApp.h"
#include "CascadeBitmap.h"
#include "CascadeColor.h"
#include "CascadeFile.h"
#include "CascadeFont.h"
#include "CascadeGeometry.h"
#include "CascadeRemoteKeys.h"
#include "CascadeScreen.h"
#include "CascadeSettings.h"
#include "CascadeSpinnerWidget.h"
#include "CascadeString.h"
#include "CascadeWindow.h"
#include "VideoScaler.h"
