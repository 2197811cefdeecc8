// The validation layer leaks cycles of its own records. An object that we forget is reported by the layer itself.

extern "C" __attribute__((visibility("default"))) const char* __lsan_default_suppressions() {
    return "leak:libVkLayer_khronos_validation.so";
}
