// The descriptor owners live in common; the Linux layer uses them from there.
#pragma once

#include "common/uFd.h"
