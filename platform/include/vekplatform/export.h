// Marks what libVekPlatform.so exports. Everything else in the library is hidden.
#pragma once

#define VEKPLATFORM_API __attribute__((visibility("default")))
