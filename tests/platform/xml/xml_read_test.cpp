/*
 * Tests reading documents through TECXMLParser: how attribute values and element text are decoded,
 * how parameters and children are looked up ignoring case, how a missing child is created by
 * lookup, where the style sheet reference comes from, which text encoding is chosen, and what a
 * moved-from document holds. Each case parses bytes with the shared Parse helper and compares what
 * the tree returns with the expected text. Several tables reuse ValueCase, so its attribute field
 * sometimes holds a whole element or file.
 */
#include <gtest/gtest.h>

#include "platform/xml/xml_document.h"
#include "tests/platform/xml/xml_test_util.h"

namespace {

// Pairs the bytes given to the parser with the string the tree is expected to return for them.
struct ValueCase {
    const char* attribute;  // as written in the file
    const char* expected;   // as read
};

// The expectations show the order: the outer quotes are stripped first, then only the four
// entities for less-than, greater-than, quotation mark and ampersand are decoded, and spaces,
// tabs, line breaks and "<br/>" inside a value pass through unchanged.
TEST(XmlRead, AttributeValuesDropQuotesThenDecodeInOrder) {
    const ValueCase cases[] = {
        {R"(V="5")", "5"},
        {R"(V="")", "\"\""},  // empty value: two quotation marks
        {R"(V="a")", "a"},
        {R"(V="&lt;&gt;&quot;&amp;")", "<>\"&"},
        {R"(V="&amp;lt;")", "&lt;"},  // "&amp;" last: no double decoding
        {R"(V="&amp;amp;")", "&amp;"},
        {R"(V="&#65;&apos;")", "&#65;&apos;"},  // nothing else is decoded
        {R"(V="a<br/>b")", "a<br/>b"},
        {R"(V="  x  ")", "  x  "},
        {"V=\"a\r\n\tb\"", "a\r\n\tb"},
        {R"(V='"')", "\""},  // held as three quotation marks: the outer ones are dropped
        {R"(V='q"')", "q\""},
    };
    // Each attribute is wrapped into a one-element document, e.g. "<r V=\"5\"/>", and read back
    // under the lowercase name "v", so every case also relies on case-insensitive lookup.
    for (const auto& c : cases) {
        TECXMLParser doc = Parse(std::string("<r ") + c.attribute + "/>");
        EXPECT_EQ(doc.Root().Params().Values("v"), c.expected) << c.attribute;
    }
}

// Parameters behave as lines of the form Name="value" ending in CR LF, kept in file order.
TEST(XmlRead, ParamsAreLinesLookedUpIgnoringCaseFirstMatch) {
    TECXMLParser doc = Parse(R"(<r Player="3" x="1" X="2" Ünit="ä"/>)");
    const TXMLParams& p = doc.Root().Params();
    // x and X differ only in case, yet both stay as separate lines, so four lines remain.
    ASSERT_EQ(p.Count(), 4);
    EXPECT_EQ(p.Values("PLAYER"), "3");
    // With x and X both present, lookup of "X" returns the first line's "1", not the exact-case
    // "2".
    EXPECT_EQ(p.Values("X"), "1");
    // Case folding reaches non-ASCII letters: "ünit" finds "Ünit".
    EXPECT_EQ(p.Values("ünit"), "ä");
    EXPECT_EQ(p.Values("missing"), "");
    EXPECT_EQ(p.IndexOfName("missing"), -1);
    // RawValues returns the value with its quotes, as stored in the line.
    EXPECT_EQ(p.RawValues("player"), "\"3\"");
    EXPECT_EQ(p.Text(), "Player=\"3\"\r\nx=\"1\"\r\nX=\"2\"\r\nÜnit=\"ä\"\r\n");
    // Valid indexes run from 0 to Count() - 1, so index 4 is one past the end.
    EXPECT_THROW(p.Names(4), ERangeError);
}

// The expectations show element text is trimmed, pieces around child elements and comments are
// joined by one space, runs of spaces fold to one while tabs stay, CR LF and LF CR pairs vanish,
// and CDATA is kept as written.
TEST(XmlRead, ElementTextIsTrimmedJoinedFoldedAndDecoded) {
    const ValueCase cases[] = {
        {"<r>\r\n    64\r\n  </r>", "64"},
        {"<r>a \r\n b</r>", "a b"},
        {"<r>a\n\rb</r>", "ab"},
        {"<r>a\r\r\n\nb</r>", "ab"},    // a removal that brings a pair together removes it too
        {"<r>a\nb\rc</r>", "a\nb\rc"},  // lone line breaks stay
        {"<r>a\n\nb</r>", "a\n\nb"},    // two alike are no pair
        {"<r>a\r\rb</r>", "a\r\rb"},
        {"<r>a    b\t\tc</r>", "a b\t\tc"},
        {"<r>&amp;lt; &quot;q&quot;</r>", "&lt; \"q\""},
        {"<r> x <c>inner</c> y <!-- note --> z </r>", "x y z"},
        {"<r><![CDATA[a&lt;<]]></r>", "a&lt;<"},
        {"<r>   </r>", ""},
    };
    // Here the attribute field holds the whole document.
    for (const auto& c : cases) {
        TECXMLParser doc = Parse(c.attribute);
        EXPECT_EQ(doc.Root().Text(), c.expected) << c.attribute;
    }
}

// The declaration, comment and DOCTYPE before the first element are skipped, and that element
// becomes the root even though another element follows it.
TEST(XmlRead, TreeKeepsOrderAndFindsChildrenIgnoringCase) {
    TECXMLParser doc = Parse(
        "<?xml version=\"1.0\"?><!-- c --><!DOCTYPE m><Map><Objects><nebula n=\"1\"/>"
        "<Start/><NEBULA n=\"2\"/></Objects><objects extra=\"1\"/></Map><after/>");
    TXMLItem& root = doc.Root();
    EXPECT_EQ(root.Name(), "Map");
    // Objects and objects both stay as children; lookup ignores case but storage does not merge
    // them.
    ASSERT_EQ(root.Count(), 2);
    TXMLItem& objects = root.ItemNamed("OBJECTS");
    EXPECT_EQ(&objects, &root.Items(0));  // first match wins
    ASSERT_EQ(objects.Count(), 3);
    // Children keep their own spelling, so the third child reads "NEBULA" although an earlier
    // sibling is "nebula".
    EXPECT_EQ(objects.Items(2).Name(), "NEBULA");
    EXPECT_EQ(objects.Items(2).Params().Values("n"), "2");
    // Each child points back to the item that holds it.
    EXPECT_EQ(objects.Items(0).Parent(), &objects);
    EXPECT_THROW(objects.Items(3), ERangeError);
    int count = 0;
    // Children() visits every child once; all three have names, so the count matches Count().
    for (const TXMLItem& child : objects.Children()) count += child.Name().size() > 0;
    EXPECT_EQ(count, 3);
}

// ItemNamed never fails on a missing name: it appends an empty child, which stays in the tree and
// is saved.
TEST(XmlRead, MissingChildIsAppendedEmptyAndKept) {
    TECXMLParser doc = Parse("<Map><Objects/></Map>");
    TXMLItem& info = doc.Root().ItemNamed("Informations");
    TXMLItem& width = info.ItemNamed("Width");
    EXPECT_EQ(width.Text(), "");
    EXPECT_EQ(width.Params().Count(), 0);
    // The root now holds Objects and the appended Informations, in that order.
    EXPECT_EQ(doc.Root().Count(), 2);
    EXPECT_EQ(&doc.Root().Items(1), &info);
    EXPECT_EQ(&info.ItemNamed("WIDTH"), &width);  // found, not added twice
    // The saved text shows the layout: the ISO8859-1 declaration, two spaces of indent per level
    // starting at two, CR LF endings, and self-closed tags for elements without text or children.
    EXPECT_EQ(doc.SaveToBytes(),
              "<?xml version=\"1.0\" encoding=\"ISO8859-1\" ?>\r\n  <Map>\r\n    <Objects/>\r\n"
              "    <Informations>\r\n      <Width/>\r\n    </Informations>\r\n  </Map>\r\n");
}

// The style sheet instruction is recognised whatever the case of its target, and the entity in its
// href is decoded.
TEST(XmlRead, StyleSheetReferenceFromDeclarationInAnyCase) {
    TECXMLParser doc;
    doc.LoadFromBytes("<?XML-Stylesheet type=\"text/xsl\" href=\"maps/a&amp;b.xsl\"?><m/>");
    EXPECT_EQ(doc.StyleSheet(), "maps/a&b.xsl");
    doc.LoadFromBytes("<other/>");  // declares none: the reference stays
    EXPECT_EQ(doc.StyleSheet(), "maps/a&b.xsl");
    EXPECT_EQ(doc.Root().Name(), "other");
    // An instruction inside the root element counts too, may use single quotes, and replaces the
    // earlier reference.
    doc.LoadFromBytes("<m><?xml-stylesheet href='inner.xsl'?></m>");
    EXPECT_EQ(doc.StyleSheet(), "inner.xsl");
}

// Without a declaration, valid UTF-8 is read as UTF-8 and anything else as ISO-8859-1; a
// declaration decides otherwise, e.g. declared ISO-8859-1 turns the two bytes C3 A4 into two
// characters.
TEST(XmlRead, TextEncodingFollowsTheFile) {
    const ValueCase cases[] = {
        {"<?xml version=\"1.0\" encoding=\"ISO8859-1\" ?><r v=\"\xE4\"/>", "ä"},
        {"<r v=\"\xE4\xFC\"/>", "äü"},  // no declaration, not UTF-8: ISO-8859-1
        {"<r v=\"\xC3\xA4\"/>", "ä"},   // no declaration, valid UTF-8
        {"\xEF\xBB\xBF<r v=\"\xC3\xA4\"/>", "ä"},
        {"<?xml version='1.0' encoding='UTF-8'?><r v=\"\xC3\xA4\xFF\"/>", "ä\xEF\xBF\xBD"},
        {"<?xml version=\"1.0\" encoding=\"iso-8859-1\"?><r v=\"\xC3\xA4\"/>", "Ã¤"},
    };
    // The tree returns UTF-8 in every case, whatever the file's encoding.
    for (const auto& c : cases) {
        TECXMLParser doc = Parse(c.attribute);
        EXPECT_EQ(doc.Root().Params().Values("v"), c.expected) << c.attribute;
    }
}

// SetValue finds a name ignoring case and replaces that line in place, appends unknown names, and
// removes the line when given an empty value.
TEST(XmlParams, SetValueReplacesInPlaceAppendsAndRemoves) {
    TXMLItem item("Nebula");
    TXMLParams& p = item.Params();
    p.SetValue("Radius", "5");
    p.SetValue("Type", "1");
    p.SetValue("x", "3");
    p.SetValue("RADIUS", "7");  // in place, with the new spelling
    EXPECT_EQ(p.Text(), "RADIUS=\"7\"\r\nType=\"1\"\r\nx=\"3\"\r\n");
    // Removing Type shifts x from index 2 to index 1.
    p.SetValue("type", "");
    EXPECT_EQ(p.Count(), 2);
    EXPECT_EQ(p.Names(1), "x");
    // Each value, even one that looks quoted, encoded or spans lines, reads back exactly as set.
    for (const char* v : {"\"\"", "\"quoted\"", "&lt;", "a\r\nb", "x"}) {
        p.SetValue("v", v);
        EXPECT_EQ(p.Values("v"), v);
    }
    // SetRawValue stores the text as the value's quoted form, so "\"\"" reads back the same way as
    // a loaded Empty="".
    p.SetRawValue("raw", "\"\"");
    EXPECT_EQ(p.Values("raw"), "\"\"");
    // New appends children in call order; without a name the child's name is empty.
    TXMLItem& a = item.New("A");
    TXMLItem& b = item.New();
    EXPECT_EQ(&item.Items(0), &a);
    EXPECT_EQ(&item.Items(1), &b);
    EXPECT_EQ(b.Name(), "");
}

// SameText compares whole strings ignoring case for ASCII and Latin-1 letters; strings of
// different length never match.
TEST(XmlText, CaseHelpers) {
    EXPECT_TRUE(SameText("StatIcHitPlace", "statichitplace"));
    EXPECT_TRUE(SameText("ÄÖÜ", "äöü"));
    EXPECT_FALSE(SameText("×", "÷"));  // not a letter pair
    EXPECT_FALSE(SameText("ab", "abc"));
    EXPECT_EQ(LowerCase("LaSER Ä"), "laser ä");
}

}  // namespace

namespace {

// Moving carries the root and the style sheet reference; the moved-from document still has a
// usable root, empty and unnamed.
TEST(XmlDocument, MovedFromDocumentKeepsAnEmptyRoot) {
    TECXMLParser source = Parse("<?xml-stylesheet href=\"s.xsl\"?><Map><Objects/></Map>");
    TECXMLParser target(std::move(source));
    EXPECT_EQ(target.Root().Count(), 1);
    EXPECT_EQ(target.StyleSheet(), "s.xsl");
    EXPECT_EQ(source.Root().Name(), "");  // NOLINT(bugprone-use-after-move)
    EXPECT_EQ(source.Root().Count(), 0);
    // Move assignment works the other way too, leaving target with an empty root in turn.
    source = std::move(target);
    EXPECT_EQ(source.Root().Name(), "Map");
    EXPECT_EQ(target.Root().Count(), 0);  // NOLINT(bugprone-use-after-move)
}

}  // namespace
