// Fixture of the layer check: a header of the lowest layer including the top one.
#pragma once

#include "ui/frmMain.h"
