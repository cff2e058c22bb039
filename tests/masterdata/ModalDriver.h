#pragma once

// The driver is shared by all tests; this name stays only while the build list mentions it.
#include "../support/ModalDriver.h"
