// A call from the communication thread into the framework thread that waits for its result,
// for changes that windows and the scaler must make while the engine writes no pixel.
#pragma once

#include <atomic>
#include <functional>

// Posts fn to the run loop and waits until it has run; true then. Gives up without fn having
// run, and false, once stop reads true first: the orderly stop joins the waiting thread, and
// a run loop that has ended drops what was posted. Not on the framework thread itself.
bool runOnFrameworkThread(std::function<void()> fn, const std::atomic<bool>& stop);
