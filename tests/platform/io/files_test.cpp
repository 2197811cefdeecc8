/*
 * Exercises the temporary files, which are reached through ids, and the helpers for paths, file
 * searches and URLs, all on the real file system. The tests of temporary files follow an entry
 * from creation over duplicates and copies to its removal, by the last id or by the end of the
 * process. Tests that need a folder of known content make a TempFolder for themselves.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "support/platform/failing_stream.h"
#include "support/platform/temp_folder.h"
#include "vekplatform/io/file_system.h"
#include "vekplatform/io/temp_file.h"

namespace {

namespace fs = std::filesystem;
using Names = std::vector<std::u16string>;

bool IsPrivate(const fs::path& path) {
    // A single permission for the group or for others is enough to fail.
    return (fs::status(path).permissions() & (fs::perms::group_all | fs::perms::others_all)) == fs::perms::none;
}

TEST(TempFile, IsPrivateAndGoesWithItsLastId) {
    TMPFILEID id = 0;
    const TamUtils::Stream writer = TMPCreateTmpFile(id);
    writer.Write("abc");
    EXPECT_EQ(TMPGetTmpFileLength(id), 3u);
    // The path is fetched while the id is alive, because it is needed after the last id is gone.
    const fs::path path = TMPGetTmpFileName(id);
    EXPECT_TRUE(IsPrivate(path) && IsPrivate(path.parent_path()));

    // Both ids stand for one entry: the tag set through the first afterwards is seen through the
    // second, and deleting the first leaves the file in place.
    const TMPFILEID duplicate = TMPDuplicateTmpFile(id);
    TMPSetTmpFileTag(id, 0x40);
    EXPECT_TRUE(TMPDeleteTmpFile(id));
    uint32_t tag = 0;
    EXPECT_TRUE(TMPGetTmpFileTag(duplicate, tag));
    EXPECT_EQ(tag, 0x40u);
    EXPECT_EQ(support::BytesOf(TMPOpenTmpFile(duplicate)), (std::vector<uint8_t>{'a', 'b', 'c'}));

    TMPDeleteTmpFile(duplicate);
    EXPECT_FALSE(fs::exists(path.parent_path()));
}

TEST(TempFile, DeadIdsAreRefusedAndNeverReused) {
    // The temporary owner dies at the end of this statement, which leaves the number of a deleted
    // entry. The next registration must not get that number, or dead would answer for live.
    const TMPFILEID dead = vek::ScopedTempFile(TMPRegisterPrivateData(5)).id();
    const vek::ScopedTempFile live(TMPRegisterPrivateData(6));
    EXPECT_EQ(std::any_cast<int>(TMPGetPrivateData(live.id())), 6);
    // The id 0, a deleted one and one that was not handed out yet.
    for (const TMPFILEID id : {TMPFILEID{0}, dead, live.id() + 1000}) {
        EXPECT_FALSE(TMPDeleteTmpFile(id) || TMPOpenTmpFile(id) || TMPSetTmpFileTag(id, 1));
        EXPECT_FALSE(TMPDuplicateTmpFile(id) || TMPCreateTmpFileCopy(id) || TMPGetPrivateData(id).has_value());
    }
}

TEST(TempFile, ACopyIsAFileOfItsOwnAndShutdownDeletesNothing) {
    ASSERT_TRUE(TMPStartupTmpFileMgr());
    const vek::ScopedTempFile source(TMPCreateFileFromMem("abc", 3));
    const vek::ScopedTempFile copy(TMPCreateTmpFileCopy(source.id()));
    TMPShutdownTmpFileMgr();
    // Overwrites the source after the shutdown. It shrinks to 1 byte while the copy keeps its 3,
    // so the two share no file.
    TamUtils::FileStream::Create(TMPGetTmpFileName(source.id())).Write("z");
    EXPECT_EQ(TMPGetTmpFileLength(source.id()), 1u);
    EXPECT_EQ(TMPGetTmpFileLength(copy.id()), 3u);
}

TEST(TempFile, GoesWhenTheProcessEnds) {
    const support::TempFolder folder;
    // EXPECT_EXIT runs this in a child process, so the changed TMPDIR does not reach the other
    // tests. The exit code is 0 only if the file really lay in the folder; since its id is not
    // deleted, only the end of the process can have emptied the folder for the check below.
    const auto leaveOneBehind = [&] {
        setenv("TMPDIR", fs::path(folder.Path()).c_str(), 1);
        TMPCreateFileFromMem("abc", 3);
        std::exit(fs::is_empty(folder.Path()) ? 1 : 0);
    };
    EXPECT_EXIT(leaveOneBehind(), testing::ExitedWithCode(0), "");
    EXPECT_TRUE(fs::is_empty(folder.Path()));
}

TEST(FileSystem, ANamedTemporaryFileIsPrivate) {
    // The call creates the file and does not just invent a name, so the test has to delete it.
    const std::u16string path = SystemIO::Path::GetTempFileNameW();
    EXPECT_TRUE(SystemIO::File::Exists(path) && IsPrivate(path));
    EXPECT_TRUE(SystemIO::File::Delete(path));
    EXPECT_FALSE(SystemIO::File::Exists(path));
}

TEST(FileSystem, FindsFilesByPatternInAnyCase) {
    const support::TempFolder folder;
    for (const char16_t* name : {u"b.TPL", u"a.tpl.tpl", u"ü.tpl", u"c.tplx", u"tpl"})
        folder.Add(name);
    // A folder whose name fits the patterns, which the search must not report.
    fs::create_directory(folder.Path(u"d.tpl"));

    // A pattern has to cover the whole name, so *.tpl leaves out c.tplx. The question mark stands
    // for one character and not one byte, as ü shows. Names are expected in sorted order, not in
    // the order of creation, and a missing folder simply yields none.
    const std::pair<const char16_t*, Names> cases[] = {{u"*.tpl", {u"a.tpl.tpl", u"b.TPL", u"ü.tpl"}},
                                                       {u"?.t*l*", {u"a.tpl.tpl", u"b.TPL", u"c.tplx", u"ü.tpl"}},
                                                       {u"TPL", {u"tpl"}},
                                                       {u"none/*", {}}};
    for (const auto& [pattern, expected] : cases) {
        Names names;
        TamUtils::FileFind search;
        for (bool found = search.FindFirst(folder.Path(pattern)); found; found = search.FindNext())
            names.push_back(search.GetFileName());
        EXPECT_EQ(names, expected);
    }
}

TEST(FileSystem, CombinesPathsAndChecksUrls) {
    using SystemIO::Path::Combine;
    // A separator is added only where none is, an empty first part adds none, and an absolute
    // second part replaces the first.
    EXPECT_EQ((Names{Combine(u"a", u"b"), Combine(u"a/", u"b"), Combine(u"", u"b"), Combine(u"a", u"/b")}),
              (Names{u"a/b", u"a/b", u"b", u"/b"}));
    for (const char16_t* url : {u"https://example.org/a#1", u"mailto:a@example.org", u"x-y+z:1"})
        EXPECT_TRUE(SystemIO::URL::IsValid(url));
    // Among these, a scheme may not be empty or begin with a digit, a slash may not come before
    // the colon, something has to follow the colon, and blanks are not allowed.
    for (const char16_t* url : {u"", u"example.org", u":a", u"http:", u"1a:b", u"a/b:c", u"http://a b"})
        EXPECT_FALSE(SystemIO::URL::IsValid(url));
}

}  // namespace
