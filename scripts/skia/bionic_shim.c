// The three things that the prebuilt Skia archive expects of Android's C library and glibc lacks.
#include <errno.h>
#include <stdarg.h>
#include <stdio.h>

int* __errno(void) {
    return &errno;
}

int __android_log_vprint(int priority, const char* tag, const char* format, va_list arguments) {
    (void)priority;
    (void)tag;
    return vfprintf(stderr, format, arguments);
}

// The standard streams. Only code that we never call refers to them.
char __sF[3 * 152];
