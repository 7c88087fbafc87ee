// The procedures the module exports (res/tamrod.def), by which the platform
// finds them by name.
#pragma once

#include "app/controls.h"
#include "app/mainwnd.h"
#include "app/aboutdlg.h"
#include "app/optiondlg.h"
#include "search/dirget.h"
#include "search/searchdlg.h"
#include "search/searchrun.h"
#include "slots/register.h"
