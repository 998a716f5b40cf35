#pragma once
// The program's version, for the version resource.
#define QD_VERSION_MAJOR 1
#define QD_VERSION_MINOR 0
#define QD_VERSION_PATCH 0
#define QD_VERSION_STRING "1.0.0"
