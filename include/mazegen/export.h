// What libmazegen exports: the library is built with hidden symbols, so that only what
// these headers declare is part of its interface.
#pragma once

#if defined(__GNUC__)
#define MAZEGEN_API __attribute__((visibility("default")))
#else
#define MAZEGEN_API
#endif
