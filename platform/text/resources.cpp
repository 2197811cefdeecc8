// The resource strings that the engine asks for.
#include "vekplatform/text/resources.h"

#include "vekplatform/text/string.h"

std::u16string TamResources::GetString(std::u16string_view id) {
    return vek::EqualsNoCase(id, kDefaultFontNameId) ? u"Arial" : u"";
}
