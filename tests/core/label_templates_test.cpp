/*
 * Checks how label forms are listed and read, using template files built byte by byte.
 * MakeTemplate lays out such a file, the fixture points the host settings at two temporary
 * folders, and List turns each callback of the enumeration into one line of text. Whole lists are
 * compared, so order, skipped files and the mark on a file's first form are checked together.
 */
#include "vekgfx/core/label_templates.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include "support/platform/host.h"
#include "support/platform/temp_folder.h"
#include "vekplatform/io/byte_writer.h"
#include "vekplatform/text/encoding.h"

namespace {

using TamUtils::DataEncoding::Utf8Encode;
using Lines = std::vector<std::string>;

/// Form i has layout bytes of value i + 1, and its own record calls it by its name and a star.
std::vector<uint8_t> MakeTemplate(std::string_view group, const Lines& forms) {
    vek::ByteWriter file;
    file.Zeros(30).Text(group).Zeros(15 - group.size()).U16(forms.size());
    // The header takes 30 + 15 + 2 = 47 bytes, a directory entry 19 + 4 = 23 and a record 32 + 19
    // = 51. With two forms the records start at 93 and 144.
    for (size_t i = 0; i < forms.size(); ++i)
        file.Text(forms[i]).Zeros(19 - forms[i].size()).U32(47 + 23 * forms.size() + 51 * i);
    for (size_t i = 0; i < forms.size(); ++i)
        file.Bytes(std::vector<uint8_t>(32, i + 1)).FixedText(forms[i] + "*", 19);
    return file.Take();
}

class LabelTemplates : public testing::Test {
protected:
    static Lines List() {
        Lines lines;
        const auto note = [](void* context, LABEL_ENUM_CALLBACK_DATA* form) {
            const std::string path = Utf8Encode(form->filePath);
            static_cast<Lines*>(context)->push_back(path.substr(path.rfind('/') + 1) + '|' +
                                                    Utf8Encode(form->groupName) + '|' + Utf8Encode(form->formName) +
                                                    (form->isFirstForm ? "|first" : ""));
        };
        LABELEnumAllForms(note, &lines);
        return lines;
    }

    support::TempFolder data;
    support::TempFolder user;
    support::ScopedHostSettings settings{{.dataFolder = data.Path(), .userCustomFolder = user.Path()}};
};

TEST_F(LabelTemplates, ListsShippedFormsAndThenTheUsers) {
    // This group name fills all 15 bytes and leaves no terminator; the reader gives back 14
    // characters.
    data.Add(u"a.tpl", MakeTemplate("FifteenLetters!", {"One", "Two"}));
    data.Add(u"étiquettes.TPL", MakeTemplate("Gr\xF6\xDF"
                                             "e",
                                             {"5 \x80"}));
    data.Add(u"other.txt", MakeTemplate("No", {"No"}));
    user.Add(u"user.tpl", MakeTemplate("Mine", {"Jam"}));
    EXPECT_EQ(List(), (Lines{"a.tpl|FifteenLetters|One|first", "a.tpl|FifteenLetters|Two",
                             "étiquettes.TPL|Größe|5 €|first", "user.tpl|User Defined|Jam|first"}));
}

TEST_F(LabelTemplates, PassesOverWhatItCannotRead) {
    const std::vector<uint8_t> good = MakeTemplate("G", {"One", "Two"});
    // The second name fills its 19 bytes without a terminator. That ends the listing of this file,
    // so "Three" is lost too.
    data.Add(u"a.tpl", MakeTemplate("G", {"One", "NineteenCharacters!", "Three"}));
    // One byte short of the second directory entry, so the first form is still listed.
    data.Add(u"b.tpl", std::span(good).first(47 + 23 + 22));
    data.Add(u"c.tpl", std::span(good).first(46));
    data.Add(u"d.tpl", MakeTemplate("G", {}));
    data.Add(std::u16string(250, u'e') + u".tpl", good);
    // The lock must be held until List has run; closing the descriptor releases it.
    const int locked = open(Utf8Encode(data.Add(u"f.tpl", good)).c_str(), O_RDWR);
    ASSERT_EQ(flock(locked, LOCK_EX), 0);
    EXPECT_EQ(List(), (Lines{"a.tpl|G|One|first", "b.tpl|G|One|first"}));
    close(locked);
}

TEST_F(LabelTemplates, ReadsAFormByItsExactName) {
    const std::vector<uint8_t> file = MakeTemplate("G", {"One", "Zw\xF6lf"});
    const std::u16string path = data.Add(u"ö.tpl", file);
    FORM form;
    ASSERT_EQ(LABELReadForm(path.c_str(), u"Zwölf", &form), 1);
    EXPECT_EQ(LABELReadForm(path.c_str(), u"one", &form), 0);
    for (size_t size = 0; size < file.size(); ++size)
        EXPECT_EQ(LABELReadForm(data.Add(u"cut.tpl", std::span(file).first(size)).c_str(), u"Zwölf", &form), 0);
    // The failed reads in the loop used the same `form`, so this also shows that they left the
    // earlier result alone.
    EXPECT_EQ(std::ranges::count(form.layout, 2), 32);
    EXPECT_EQ(std::u16string(form.name), u"Zwölf*");
}

}  // namespace
