// The colour styles of a document. They belong to the application; the engine only carries them, as a JSON object.
#pragma once

#include "vekplatform/io/json.h"

namespace TamClr {

/// A new sheet is the empty object.
class ColorStyleSheet {
public:
    /// False, with the sheet unchanged, unless `json` is an object.
    bool ImportJson(const Json::Value& json) {
        if (!json.IsObject())
            return false;
        m_styles = json;
        return true;
    }

    void ExportJson(Json::Value& json) const { json = m_styles; }

    bool operator==(const ColorStyleSheet&) const = default;

private:
    Json::Value m_styles;
};

}  // namespace TamClr
