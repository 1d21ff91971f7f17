// The shared library libmazegen is built with hidden symbols: it exports its public
// interface (include/mazegen/) and, marked with MAZEGEN_INTERNAL, the few internal
// functions and classes this project's own programs call (mazegen-cli and the window
// link the library rather than carry their own copy of the engine). Internal exports carry
// a symbol version of their own (library/exports.map) and are no interface for anyone
// else: they change with any release.
#pragma once

#if defined(__GNUC__)
#define MAZEGEN_INTERNAL __attribute__((visibility("default")))
#else
#define MAZEGEN_INTERNAL
#endif
