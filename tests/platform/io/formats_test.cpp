// RIFF, XML and JSON.
#include <gtest/gtest.h>

#include "vekplatform/io/byte_writer.h"
#include "vekplatform/io/json.h"
#include "vekplatform/io/riff.h"
#include "vekplatform/io/xml.h"

namespace {

using vek::FourCC;
using Bytes = std::vector<uint8_t>;

/// The form starts at offset 3, and its last chunk claims far more than is there.
std::unique_ptr<VekFileIO::RiffReader> OpenSample(size_t cutTo = SIZE_MAX) {
    vek::ByteWriter file;
    file.Text("...RIFF").U32(0x7FFFFFFF).Text("DEMO");
    // A body of odd length is followed by a byte that its size does not count. Because the form
    // starts at offset 3, the next chunk lies at the odd offset 27, so the padding goes by the
    // size and not by the position in the stream.
    file.Text("odd ").U32(3).Text("abc").U8(0);
    file.Text("LIST").U32(4).Text("none");
    // The 24 bytes are 4 for INFO, 10 for IKEY with its padding, and 10 for ICMT, which claims 50
    // bytes but has 2.
    file.Text("LIST").U32(24).Text("INFO").Text("IKEY").U32(1).Text("k").U8(0).Text("ICMT").U32(50).Text("cc");
    file.Text("huge").U32(0xFFFFFFFF).Text("xy");
    file.Truncate(cutTo);
    const TamUtils::Stream stream = TamUtils::MemStream::Create(file.Take());
    stream.Seek(3);
    uint32_t form = 0;
    auto reader = VekFileIO::OpenRIFF(stream, form);
    EXPECT_EQ(form, reader ? FourCC("DEMO") : 0);
    return reader;
}

TEST(Riff, FindsChunksAndListsAndBelievesNoOverlongSize) {
    const auto reader = OpenSample();
    Bytes body;
    // IKEY lies inside a list, and the search looks only at the level the reader is on.
    EXPECT_FALSE(reader->FindChunk(FourCC("IKEY")));
    ASSERT_TRUE(reader->FindList(FourCC("INFO")) && reader->EnterList() && reader->NextChunk());
    EXPECT_EQ(reader->GetChunkId(), FourCC("IKEY"));
    EXPECT_TRUE(reader->ReadBody(body));
    EXPECT_EQ(body, Bytes{'k'});
    EXPECT_TRUE(reader->NextChunk());
    // The claimed 50 bytes reach beyond the list, so the body is refused and the list counts as
    // finished.
    EXPECT_FALSE(reader->ReadBody(body));
    EXPECT_FALSE(reader->NextChunk());

    // Leaving goes by the size of the list and not by that of its last chunk, so the walk goes on
    // right behind it, at the huge chunk.
    ASSERT_TRUE(reader->LeaveList() && reader->NextChunk());
    EXPECT_EQ(reader->GetChunkSize(), 0xFFFFFFFF);
    EXPECT_FALSE(reader->ReadBody(body) || reader->EnterList() || reader->LeaveList());

    char text[4];
    // The chunk lies before the current one, so the search covers the level from its start.
    ASSERT_TRUE(reader->FindChunk(FourCC("odd ")));
    // A read of more than the body holds takes nothing: the next one still gets the a, and
    // ReadBody then gives only what is left.
    EXPECT_FALSE(reader->Read(text, 4));
    EXPECT_TRUE(reader->Read(text, 1) && reader->ReadBody(body));
    EXPECT_EQ(body, (Bytes{'b', 'c'}));
}

TEST(Riff, ACutFileEndsItsWalk) {
    // The form type ends at offset 15, so 14 bytes are too few to open the file. The name INFO
    // ends at 51, and until then the list cannot be found.
    EXPECT_EQ(OpenSample(14), nullptr);
    for (size_t size = 15; size < 51; ++size)
        EXPECT_FALSE(OpenSample(size)->FindList(FourCC("INFO"))) << size;
}

TEST(Xml, EscapesAndKeepsItsDeclaration) {
    WXmlDoc document;
    ASSERT_TRUE(document.LoadFromString(u"<?xml version='1.0'?><a><old/></a>"));
    const WXmlNode root = document.GetRootNode();
    const WXmlNode child = root.AppendChild(u"b");
    // The second id replaces the first instead of adding another attribute. The quote, the angle
    // bracket and the ampersand are escaped in the saved text, the euro sign is not.
    EXPECT_TRUE(child.SetAttribute(u"id", u"1") && child.SetAttribute(u"id", u"\"") && child.SetText(u"<€&"));
    EXPECT_TRUE(root.RemoveChild(root.GetChildren(u"old").at(0)));
    EXPECT_EQ(root.GetName(), u"a");
    EXPECT_EQ(document.SaveToString(), u"<?xml version=\"1.0\"?><a><b id=\"&quot;\">&lt;€&amp;</b></a>");
}

TEST(Xml, RefusesBadTextAndResolvesNoEntity) {
    WXmlDoc document;
    for (const char16_t* text : {u"", u"text", u"<a><b></a>"}) {
        EXPECT_FALSE(document.LoadFromString(text));
        // After a failed load the root is invalid, and appending to it gives another invalid node
        // instead of a crash.
        EXPECT_FALSE(document.GetRootNode().AppendChild(u"x").IsValid());
    }
    // The entity names a file. The reference has to stay in the text as it was written, and
    // nothing of the file may appear.
    ASSERT_TRUE(document.LoadFromString(u"<!DOCTYPE a [<!ENTITY e SYSTEM 'file:///etc/hosts'>]><a>&e;</a>"));
    EXPECT_EQ(document.GetRootNode().GetText(), u"&e;");
}

TEST(Xml, RefusesANestingThatWouldOverflowTheStack) {
    const auto nested = [](int depth) {
        std::u16string text;
        // The first half of the rounds opens elements and the second half closes them.
        for (int i = 0; i < 2 * depth; ++i)
            text += i < depth ? u"<a>" : u"</a>";
        return text;
    };
    WXmlDoc document;
    EXPECT_TRUE(document.LoadFromString(nested(100)));
    EXPECT_FALSE(document.LoadFromString(nested(10'000)));
    // The failed load also drops the document of 100 levels that was there before.
    EXPECT_FALSE(document.GetRootNode().IsValid());
}

TEST(Json, WritesCompactTextAndSurvivesBadText) {
    Json::Value value;
    EXPECT_EQ(Json::ValueToString(value, false), "{}");
    // An escaped quote and 300 brackets inside a string: the quote must not end the string, and
    // the brackets must not count as nesting.
    const std::string brackets = "\\\"" + std::string(300, '[');
    ASSERT_TRUE(Json::Parse("{ \"b\": [1, null], \"a\": \"" + brackets + "\" }", value));

    const std::string deep = std::string(100'000, '[') + std::string(100'000, ']');
    // Empty text, an open object, a byte that is not UTF-8, a number beyond the range of a double,
    // and arrays nested too deeply.
    for (const std::string& text :
         {std::string(), std::string("{"), std::string("\"\xFF\""), std::string("1e999"), deep})
        EXPECT_FALSE(Json::Parse(text, value));
    // The value is still that of the last successful parse. Its members come out sorted by name,
    // so a precedes b although it was read second.
    EXPECT_EQ(Json::ValueToString(value, false), "{\"a\":\"" + brackets + "\",\"b\":[1,null]}");
    EXPECT_TRUE(value.IsObject() && value != Json::Value());
}

}  // namespace
