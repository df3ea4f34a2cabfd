/*
 * Tests writing documents: the layout SaveToBytes produces, with its fixed ISO8859-1 declaration,
 * optional style sheet line, indents and CR LF endings, how values and text are escaped, and how
 * text is stored as ISO-8859-1 bytes. The file name passed to SaveToBytes or SaveToFile decides
 * whether the style sheet line appears. Round trips through Parse check that saved output reads
 * back to the same values and that a second save is byte-identical. SaveToFile is checked against
 * its failures: a folder that does not exist, names that would not read back, and characters
 * outside ISO-8859-1, each refused without changing the file.
 */
#include <gtest/gtest.h>

#include "platform/xml/xml_document.h"
#include "tests/platform/xml/xml_test_util.h"
#include "tests/support/temp_dir.h"

namespace {

// Every save starts with this line, whatever declaration the document was loaded with.
const std::string Declaration = "<?xml version=\"1.0\" encoding=\"ISO8859-1\" ?>\r\n";

// ItemNamed appends Objects before the root has a name; naming it afterwards is enough.
TEST(XmlWrite, EmptyMapIsThreeLinesAfterTheDeclaration) {
    TECXMLParser doc;
    doc.Root().ItemNamed("Objects");
    doc.Root().SetName("Map");
    EXPECT_EQ(doc.SaveToBytes("new.cdm"),
              Declaration + "  <Map>\r\n    <Objects/>\r\n  </Map>\r\n");
}

// Attribute values escape ampersand, angle brackets and quotation marks, so "a&lt;b" is written
// "a&amp;lt;b" and reads back as typed; a CR LF in a value is written as "<br/>".
TEST(XmlWrite, ElementsAttributesTextAndEscaping) {
    TECXMLParser doc;
    TXMLItem& root = doc.Root();
    root.SetName("Map");
    root.Params().SetValue("V", "a&lt;b <x> \"q\"");
    TXMLItem& info = root.New("Informations");
    info.New("Width").SetText("64");
    info.New("Note").SetText("  a & b  ");  // written untrimmed
    info.New("Blank").SetText(" \r\n ");    // blank text counts as none
    TXMLItem& objects = root.New("Objects");
    TXMLItem& nebula = objects.New("Nebula");
    nebula.Params().SetValue("Radius", "5");
    nebula.Params().SetValue("Info", "one\r\ntwo");
    nebula.Params().SetRawValue("Empty", "\"\"");  // as loaded from Empty=""
    // Text goes on a line of its own, indented two spaces deeper than its tag: Width at six
    // spaces, "64" at eight.
    EXPECT_EQ(doc.SaveToBytes(),
              Declaration +
                  "  <Map V=\"a&amp;lt;b &lt;x&gt; &quot;q&quot;\">\r\n"
                  "    <Informations>\r\n"
                  "      <Width>\r\n"
                  "        64\r\n"
                  "      </Width>\r\n"
                  "      <Note>\r\n"
                  "          a &amp; b  \r\n"
                  "      </Note>\r\n"
                  "      <Blank/>\r\n"
                  "    </Informations>\r\n"
                  "    <Objects>\r\n"
                  "      <Nebula Radius=\"5\" Info=\"one<br/>two\" Empty=\"&quot;&quot;\"/>\r\n"
                  "    </Objects>\r\n"
                  "  </Map>\r\n");
}

// An element's text is written before its children, both two spaces deeper than the tag.
TEST(XmlWrite, TextAndChildrenTogether) {
    TECXMLParser doc;
    doc.Root().SetName("r");
    doc.Root().SetText("t");
    doc.Root().New("c");
    EXPECT_EQ(doc.SaveToBytes(), Declaration + "  <r>\r\n    t\r\n    <c/>\r\n  </r>\r\n");
}

// The style sheet line is written as set, leading space included, unless the reference is blank or
// the target's file name ends in .xsl in any case.
TEST(XmlWrite, StyleSheetLineUnlessBlankOrXslFile) {
    TECXMLParser doc;
    doc.Root().SetName("Map");
    const std::string body = "  <Map/>\r\n";
    const std::string line = "<?xml-stylesheet type=\"text/xsl\" href=\" map.xsl\"?>\r\n";
    doc.SetStyleSheet(" map.xsl");  // untrimmed
    EXPECT_EQ(doc.SaveToBytes("/maps/a.cdm"), Declaration + line + body);
    EXPECT_EQ(doc.SaveToBytes("/maps/a.XsL"), Declaration + body);
    // Only the file name's own extension counts: ".xsl" on a folder does not suppress the line.
    EXPECT_EQ(doc.SaveToBytes("/maps.xsl/a"), Declaration + line + body);
    // Spaces and tabs alone count as blank.
    doc.SetStyleSheet(" \t ");
    EXPECT_EQ(doc.SaveToBytes("a.cdm"), Declaration + body);
}

// Names and values are stored as single ISO-8859-1 bytes: "ä" as E4 and "ÿ" as FF.
TEST(XmlWrite, IsoLatin1OnDisk) {
    TECXMLParser doc;
    doc.Root().SetName("Jäger");
    doc.Root().Params().SetValue("Preis", "5 ÿ");
    EXPECT_EQ(doc.SaveToBytes(), Declaration + "  <J\xE4ger Preis=\"5 \xFF\"/>\r\n");
}

// A map as written by hand, with LF endings, an inline Height and an empty Note, is loaded, saved,
// and loaded again.
TEST(XmlWrite, WhatTheEditorWroteReadsBackTheSame) {
    const std::string gameMap =
        "<?xml version=\"1.0\"?>\n<?xml-stylesheet href=\"s.xsl\"?>\n<map>\n"
        "  <Informations>\n    <Width>\n      64\n    </Width>\n"
        "    <Height>48</Height>\n  </Informations>\n"
        "  <Objects>\n    <Nebula X=\"1\" Y=\"2\" Radius=\"3.5\" Note=\"\"/>\n"
        "    <Start Player=\"1\" X=\"5\" Y=\"5\">  a &amp;lt; b </Start>\n  </Objects>\n</map>\n";
    TECXMLParser doc = Parse(gameMap);
    // The root was loaded as "map"; renaming changes only the saved tag.
    doc.Root().SetName("Map");
    const std::string first = doc.SaveToBytes("m.cdm");

    TECXMLParser again = Parse(first);
    EXPECT_EQ(again.StyleSheet(), "s.xsl");
    TXMLItem& info = again.Root().ItemNamed("Informations");
    EXPECT_EQ(info.ItemNamed("Width").Text(), "64");
    EXPECT_EQ(info.ItemNamed("Height").Text(), "48");
    const TXMLParams& nebula = again.Root().ItemNamed("Objects").Items(0).Params();
    EXPECT_EQ(nebula.Values("Radius"), "3.5");
    // An empty attribute value survives the round trip as two quotation marks.
    EXPECT_EQ(nebula.Values("Note"), "\"\"");
    EXPECT_EQ(again.Root().ItemNamed("Objects").Items(1).Text(), "a &lt; b");
    // The second save gives the very same bytes as the first.
    EXPECT_EQ(again.SaveToBytes("m.cdm"), first);

    // A line break is saved as "<br/>", which then reads as that text, and stays so.
    again.Root().ItemNamed("Objects").Items(0).Params().SetValue("Text", "line\r\nbreak");
    TECXMLParser broken = Parse(again.SaveToBytes());
    EXPECT_EQ(broken.Root().ItemNamed("Objects").Items(0).Params().Values("Text"),
              "line<br/>break");
    const std::string second = broken.SaveToBytes();
    // Once the line break has become "<br/>" text, further loads and saves no longer change it.
    EXPECT_EQ(Parse(second).SaveToBytes(), second);
}

// SaveToFile writes exactly what SaveToBytes returns for the same file name, and the file loads
// back.
TEST(XmlWrite, FilesAndTheirFailures) {
    vxtest::TempDir dir;
    TECXMLParser doc;
    doc.Root().SetName("Map");
    const std::string file = (dir.path() / "out.cdm").string();
    doc.SaveToFile(file);
    EXPECT_EQ(vxtest::readFile(file), doc.SaveToBytes(file));
    TECXMLParser loaded;
    loaded.LoadFromFile(file);
    EXPECT_EQ(loaded.Root().Name(), "Map");

    // A path through a folder that does not exist fails with EFCreateError, whose message names
    // the path.
    const std::string missing = (dir.path() / "no" / "such.cdm").string();
    try {
        doc.SaveToFile(missing);
        FAIL();
    } catch (const EFCreateError& e) {
        EXPECT_EQ(e.Message(), "Datei " + missing + " kann nicht erstellt werden");
    }

    // A tree that would not read back is refused before the file is touched.
    for (const char* name : {"", "two words", "1st", "a<b", "€uro"}) {
        TECXMLParser bad;
        bad.Root().SetName("Map");
        bad.Root().New(name);
        EXPECT_THROW(bad.SaveToFile(file), EXMLError) << name;
    }
    TECXMLParser badAttribute;
    badAttribute.Root().SetName("Map");
    // An attribute name holding "=" is refused the same way.
    badAttribute.Root().Params().SetValue("a=b", "1");
    EXPECT_THROW(badAttribute.SaveToFile(file), EXMLError);
    // Characters beyond ISO-8859-1 in a value or a text would be written as '?'.
    TECXMLParser euro;
    euro.Root().SetName("Map");
    euro.Root().New("Info").SetText("ÄÖÜ äöü ß ÿ");
    euro.Root().New("Nebula").Params().SetValue("Name", "Nebel ÿ");
    // Every character here is within ISO-8859-1, so saving succeeds.
    EXPECT_NO_THROW(euro.SaveToBytes(file));
    euro.Root().Items(1).Params().SetValue("Price", "5 €");
    try {
        euro.SaveToFile(file);
        ADD_FAILURE() << "saved";
    } catch (const EXMLError& e) {
        // The message names the value, the attribute and the element.
        EXPECT_EQ(e.Message(),
                  "Der Wert \"5 €\" des Attributs Price von <Nebula> enthält Zeichen "
                  "außerhalb von ISO-8859-1 und kann nicht gespeichert werden");
    }
    // Clearing Price removes that attribute, so only the element text is left to refuse.
    euro.Root().Items(1).Params().SetValue("Price", "");
    euro.Root().Items(0).SetText("\xF0\x9F\x8C\x8C");
    EXPECT_THROW(euro.SaveToFile(file), EXMLError);
    // The file still holds what doc wrote first, since every refused save left it untouched.
    EXPECT_EQ(vxtest::readFile(file), doc.SaveToBytes(file));
}

}  // namespace
