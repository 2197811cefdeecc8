// Label page templates: files that describe sheets of labels, each sheet a named form.
#pragma once

#include <cstdint>

#include "vekgfx/export.h"

/// One form, as the enumeration reports it. All texts are terminated.
struct LABEL_ENUM_CALLBACK_DATA {
    char16_t filePath[260];
    char16_t groupName[15];  ///< "User Defined" for the user's own file.
    char16_t formName[19];
    int32_t isFirstForm;  ///< 1 for the first form of each file.
};

struct FORM {
    uint8_t layout[32];  ///< As stored; its meaning is the caller's.
    char16_t name[19];
};

/// Reports every form of the "*.tpl" files in the data folder, then those of "User.Tpl" in the user's custom folder.
/// The record is valid only during the call. A file that is locked or whose path is too long is passed over, and a
/// damaged one is listed as far as it goes.
VEKGFX_API void LABELEnumAllForms(void (*callback)(void* context, LABEL_ENUM_CALLBACK_DATA* data), void* context);

/// Reads the form with exactly this name from a template file. Returns 1, or 0 with `form` untouched.
VEKGFX_API int LABELReadForm(const char16_t* path, const char16_t* formName, FORM* form);
