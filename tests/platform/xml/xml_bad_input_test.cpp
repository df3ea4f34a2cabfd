/*
 * Checks how TECXMLParser handles input it cannot take: each malformed document must raise
 * EXMLError naming the file, the line where it failed and a reason. Some cases also check the
 * document afterwards. Elements read before a parse error stay loaded, a file that cannot be
 * opened leaves the earlier tree in place, and input of MaxFileSize or more is refused while the
 * old tree survives. Nesting past MaxDepth is refused both on load and on save.
 */
#include <gtest/gtest.h>

#include "platform/xml/xml_document.h"
#include "tests/platform/xml/xml_test_util.h"
#include "tests/support/temp_dir.h"

namespace {

// Returns the EXMLError message, or "no error" when loading succeeds, so a load that should have
// failed shows up as a mismatched string.
std::string MessageOf(TECXMLParser& doc, const std::string& bytes) {
    try {
        doc.LoadFromBytes(bytes, "x.vxm");
    } catch (const EXMLError& e) {
        return e.Message();
    }
    return "no error";
}

TEST(XmlBadInput, MalformedDocumentsRaiseWithPlaceAndReason) {
    struct Case {
        std::string bytes;
        const char* message;
    };
    const Case cases[] = {
        {"", "XML-Fehler in x.vxm, Zeile 1: Kein Wurzelelement"},
        {"just some text", "XML-Fehler in x.vxm, Zeile 1: Kein Wurzelelement"},
        {"<Map>\r\n  <Objects>\r\n    <Nebula X=\"1\"",
         "XML-Fehler in x.vxm, Zeile 3: Fehlerhaftes Start-Tag"},
        {"<Map>\n<Objects>\n</Map>",
         "XML-Fehler in x.vxm, Zeile 3: End-Tag fehlt oder passt nicht zum Start-Tag"},
        {"<Map><a b=1/></Map>", "XML-Fehler in x.vxm, Zeile 1: Fehlerhaftes Attribut"},
        {"<Map><!-- open", "XML-Fehler in x.vxm, Zeile 1: Fehlerhafter Kommentar"},
        {std::string("<Map>\0</Map>", 12),
         "XML-Fehler in x.vxm: enthält Nullzeichen, keine XML-Textdatei"},
        {std::string("\xFF\xFE<\0M\0/\0>\0", 10),
         "XML-Fehler in x.vxm: enthält Nullzeichen, keine XML-Textdatei"},
        {"\x89PNG\r\n\x1A\n", "XML-Fehler in x.vxm, Zeile 3: Kein Wurzelelement"},
    };
    // Each case uses a fresh parser, so nothing from an earlier failure carries over.
    for (const auto& c : cases) {
        TECXMLParser doc;
        EXPECT_EQ(MessageOf(doc, c.bytes), c.message) << c.bytes;
    }
}

TEST(XmlBadInput, ParseErrorKeepsWhatWasReadBeforeIt) {
    TECXMLParser doc;
    EXPECT_THROW(doc.LoadFromBytes("<Catalog><General><X default=\"1\"/></General><Nebula>"
                                   "<Radius default=\"5\"/><Broken"),
                 EXMLError);
    EXPECT_EQ(doc.Root().Name(), "Catalog");
    EXPECT_EQ(doc.Root().ItemNamed("general").Items(0).Params().Values("default"), "1");
    EXPECT_EQ(doc.Root().ItemNamed("nebula").Items(0).Name(), "Radius");
}

TEST(XmlBadInput, MissingFileLeavesTheDocument) {
    vxtest::TempDir dir;
    TECXMLParser doc = Parse("<Old/>");
    // A missing file and a directory must both raise EFOpenError rather than EXMLError, and the
    // tree must stay unchanged.
    for (const std::string& name : {(dir.path() / "none.vxm").string(), dir.path().string()}) {
        try {
            doc.LoadFromFile(name);
            FAIL() << name;
        } catch (const EFOpenError& e) {
            EXPECT_EQ(e.Message(), "Datei " + name + " kann nicht geöffnet werden");
        }
        EXPECT_EQ(doc.Root().Name(), "Old");
    }
}

TEST(XmlBadInput, DeepNestingIsRefusedWithoutRecursion) {
    std::string deep;
    // 200000 open tags go far past the limit, and the parser must stop with the depth message
    // rather than fail on the stack.
    for (int i = 0; i < 200000; ++i) deep += "<a>";
    TECXMLParser doc;
    EXPECT_EQ(MessageOf(doc, deep),
              "XML-Fehler in x.vxm, Zeile 1: Elemente tiefer als 256 Ebenen verschachtelt");
    // Nesting up to the limit loads, saves and reads back.
    std::string ok;
    for (int i = 0; i < TECXMLParser::MaxDepth; ++i) ok += "<a>";
    for (int i = 0; i < TECXMLParser::MaxDepth; ++i) ok += "</a>";
    doc.LoadFromBytes(ok);
    const std::string saved = doc.SaveToBytes();
    doc.LoadFromBytes(saved);
    EXPECT_EQ(doc.SaveToBytes(), saved);
    // Following the first child reaches an element at the deepest allowed level, so giving it a
    // child goes one level past MaxDepth.
    TXMLItem* leaf = &doc.Root();
    while (leaf->Count() > 0) leaf = &leaf->Items(0);
    leaf->New("deeper");  // a tree that could not be read back is not written
    EXPECT_THROW(doc.SaveToBytes(), EXMLError);
}

TEST(XmlBadInput, HugeAttributeLoadsAndOversizedInputIsRefusedUnread) {
    // 4 MiB of attribute text loads in full, since the size limit applies to the whole input, not
    // to one value.
    const std::string big(4u << 20, 'x');
    TECXMLParser doc;
    doc.LoadFromBytes("<r v=\"" + big + "\"/>");
    EXPECT_EQ(doc.Root().Params().Values("v").size(), big.size());

    TECXMLParser kept = Parse("<Old/>");
    // MaxFileSize bytes of x plus the tags go past the limit, and the previously loaded tree must
    // survive the refusal.
    const std::string oversized = "<r v=\"" + std::string(TECXMLParser::MaxFileSize, 'x') + "\"/>";
    EXPECT_EQ(MessageOf(kept, oversized), "XML-Fehler in x.vxm: größer als 8 MiB");
    EXPECT_EQ(kept.Root().Name(), "Old");
}

}  // namespace
