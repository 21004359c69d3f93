/*
 * Defines the global orientation observer pointer, null at first, and the current orientation
 * value.
 */
#include <pf/OrientationObserver.h>

pf::OrientationObserver* gOrientationObserver = nullptr;
int gCurrentOrientation = 3;
