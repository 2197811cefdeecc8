// The table of PostScript user functions, and the queries on it.
#include "vekgfx/fill/user_functions.h"

#include <algorithm>
#include <map>

#include "port/guarded.h"
#include "render/fill/postscript/user_function_file.h"
#include "vekplatform/host/environment.h"
#include "vekplatform/memory/block.h"
#include "vekplatform/text/encoding.h"

namespace {

using VekGfx::GuardedOr;
using VekGfx::UFN_ENTRY;

// Keeps one table of the procedures in "userproc.ps" for the whole process and answers queries by
// id, key or list position. The first UFNStartupPSUserFnMan reads and sorts the table, and the
// last matching shutdown empties it; the user count tracks the starts in between. Ids follow the
// order of the file, positions the order of the folded display names within the kinds asked for.
// Code is not kept: UFNGetPostScriptCode reads the file again and finds the procedure by its key.
struct UserFunctions {
    int users = 0;
    std::vector<UFN_ENTRY> table;
    // These outlive the table, so that the ids which the host has kept stay good.
    std::map<std::u16string, uint16_t, std::less<>> idOfKey;
    std::map<uint16_t, std::u16string> keyOfId;
};

UserFunctions& Functions() {
    static UserFunctions functions;
    return functions;
}

std::u16string Decoded(std::string_view text) {
    return TamUtils::DataEncoding::AnsiDecode(text, IGLB_UILanguage().GetCodePage());
}

void ReadTable(UserFunctions& functions) {
    // An unreadable file gives an empty table. The text is a temporary that lives until the end of
    // this statement, which is enough because the entries own their strings.
    std::vector<UFN_ENTRY> table = VekGfx::ListUserFunctions(VekGfx::ReadUserFunctionFile().value_or(""));
    for (const UFN_ENTRY& entry : table) {
        const std::u16string key = Decoded(entry.key);
        // A known key keeps its id. The loop runs before the sort, so of two procedures with the
        // same key the first in the file counts.
        functions.idOfKey.emplace(key, entry.id);
        functions.keyOfId.emplace(entry.id, key);
    }
    // Stable, so names that fold alike stay in the order of the file.
    std::ranges::stable_sort(table, {},
                             [](const UFN_ENTRY& entry) { return VekGfx::FoldUserFunctionName(entry.displayName); });
    functions.table = std::move(table);
}

bool IsOfKind(const UFN_ENTRY& entry, uint32_t kindMask) {
    // The key is never empty here, as ListUserFunctions puts S or F in front of the name.
    return (kindMask & (entry.key.front() == 'S' ? kUserFunctionSpot : kUserFunctionFill)) != 0;
}

// The pointer is good until the table is cleared or read anew.
const UFN_ENTRY* FindEntry(uint16_t id) {
    const std::vector<UFN_ENTRY>& table = Functions().table;
    const auto entry = std::ranges::find(table, id, &UFN_ENTRY::id);
    return entry == table.end() ? nullptr : &*entry;
}

uint16_t IdOfKey(std::u16string_view key) {
    const UserFunctions& functions = Functions();
    const auto found = functions.idOfKey.find(key);
    // The map outlives the shutdown, so the user count has to be asked as well.
    return functions.users == 0 || found == functions.idOfKey.end() ? 0 : found->second;
}

// Pads the buffer with zeros. A text that does not fit counts as empty.
int CopyText(std::u16string_view text, char16_t* buffer, size_t size) {
    if (!buffer)
        return 0;
    std::fill_n(buffer, size, u'\0');
    // The strict comparison keeps a closing zero: in a buffer of 4, "abc" gives 3 and "abcd" gives
    // 0.
    return text.size() < size ? static_cast<int>(text.copy(buffer, size)) : 0;
}

}  // namespace

int UFNStartupPSUserFnMan() {
    UserFunctions& functions = Functions();
    // The count goes up before the read and stays up if that fails, so each start needs its own
    // shutdown. Only a start that finds no users reads the file and can answer 1; the others
    // answer 0.
    return functions.users++ == 0 && GuardedOr(false, [&] {
               ReadTable(functions);
               return true;
           });
}

int UFNShutdownPSUserFnMan() {
    UserFunctions& functions = Functions();
    if (functions.users == 0)
        return 1;
    if (--functions.users == 0)
        functions.table.clear();
    return 1;
}

int UFNEnumUserFunctions(uint32_t kindMask, UFNEnumCallback callback, void* user) {
    if (Functions().users == 0 || !callback)
        return 0;
    return GuardedOr(0, [&] {
        int answer = 1;
        // Table and size are looked up afresh at each step, so a callback that causes the last
        // shutdown ends the loop. The name it receives lives only as long as the call.
        for (size_t i = 0; i < Functions().table.size() && answer != 0; ++i) {
            if (const UFN_ENTRY& entry = Functions().table[i]; IsOfKind(entry, kindMask))
                answer = callback(entry.id, Decoded(entry.displayName).c_str(), user);
        }
        return answer;
    });
}

uint16_t UFNGetIDFromPositionInList(uint32_t kindMask, int position) {
    int place = 0;
    for (const UFN_ENTRY& entry : Functions().table) {
        // The place moves on only for entries of the wanted kind. In a table of fill, spot, fill,
        // position 1 among the fills is the third entry.
        if (IsOfKind(entry, kindMask) && place++ == position)
            return entry.id;
    }
    return 0;
}

int UFNGetPositionInListFromID(uint32_t kindMask, uint16_t id) {
    int place = 0;
    for (const UFN_ENTRY& entry : Functions().table) {
        if (!IsOfKind(entry, kindMask))
            continue;
        if (entry.id == id)
            return place;
        ++place;
    }
    // An unknown id gets 0, the same answer as the first place.
    return 0;
}

uint16_t UFNGetIDFromString(const char16_t* key) {
    return key ? IdOfKey(key) : 0;
}

// Still answers after the last shutdown, since the map of keys is kept.
int UFNGetStringFromID(uint16_t id, char16_t key[kUserFunctionKeySize]) {
    const auto& keys = Functions().keyOfId;
    const auto found = keys.find(id);
    return CopyText(found == keys.end() ? std::u16string_view() : found->second, key, kUserFunctionKeySize);
}

int UFNGetDisplayName(uint16_t id, char16_t name[kUserFunctionNameSize]) {
    const UFN_ENTRY* entry = FindEntry(id);
    return GuardedOr(0,
                     [&] { return CopyText(entry ? Decoded(entry->displayName) : u"", name, kUserFunctionNameSize); });
}

int UFNGetParms(uint16_t id, uint16_t defaults[kUserFunctionMaxParameters],
                char16_t names[kUserFunctionMaxParameters][kUserFunctionNameSize]) {
    return GuardedOr(0, [&] {
        const UFN_ENTRY none;
        const UFN_ENTRY* found = FindEntry(id);
        const UFN_ENTRY& entry = found ? *found : none;
        // Goes through all places and not just the declared ones, so an unknown id clears both
        // arrays.
        for (size_t i = 0; i < kUserFunctionMaxParameters; ++i) {
            if (defaults)
                defaults[i] = entry.parameters[i].defaultValue;
            if (names)
                CopyText(Decoded(entry.parameters[i].name), names[i], kUserFunctionNameSize);
        }
        return entry.parameterCount;
    });
}

HMEM UFNGetPostScriptCode(uint16_t id) {
    return GuardedOr(HMEM{}, [&] {
        // IdOfKey answers 0 for a key that it does not know; without the test, id 0 would match
        // the first such procedure.
        const auto isWanted = [&](std::string_view key) { return id != 0 && IdOfKey(Decoded(key)) == id; };
        const auto code = VekGfx::FindUserFunctionCode(VekGfx::ReadUserFunctionFile().value_or(""), isWanted);
        if (!code)
            return HMEM{};
        // The length leaves out the mark of the next header; code shorter than that has none to leave out.
        const size_t length = code->size() >= 2 ? code->size() - 2 : 0;
        // The low byte of the length comes first: 598 is stored as 86, 2. The whole code follows,
        // uncounted characters included, and then a zero.
        std::vector<uint8_t> block{static_cast<uint8_t>(length), static_cast<uint8_t>(length >> 8)};
        block.insert(block.end(), code->begin(), code->end());
        block.push_back(0);
        return vek::OwnedBlock::CopyOf(block).release();
    });
}
