// The XML dataset: addressing below the root, attributes, insertion by index,
// removal, update, loading, parsing, saving, clearing and the error texts.

#include "DataModelTestSupport.h"
#include "QVDataModelException.h"
#include "QVValueType.h"
#include "QVXMLDataElement.h"
#include "QVXMLDataset.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>

namespace {

using devodirtest::messageOf;

using dmtest::path;

using dmtest::parsed;

// The element lives only for this call, so reading the value back later works only if
// insertElement has taken over what it needs by then.
void insert(QVXMLDataset& dataset, const QVTagAddress& address, const TQVString& text)
{
    const QVXMLDataElement element(address, VT_STRING, text);
    dataset.insertElement(&element);
}

// The document as compact text, to compare structure.
std::string text(QVXMLDataset& dataset)
{
    // The text comes from a real save, so every comparison made with it covers the writer as well
    // as the tree in memory.
    dmtest::TempFolder dir;
    const TQVString file = dir.file("out.xml");
    dataset.saveFile(file);
    std::string bytes = dmtest::readFile(file);
    std::string compact;
    bool inTag = false;
    // Starts just behind the XML declaration, which keeps the encoding out of the comparison. This
    // counts on each saved document beginning with a declaration.
    for (size_t i = bytes.find("?>") + 2; i < bytes.size(); ++i) {
        const char c = bytes[i];
        // Spaces inside a tag survive, so <f id="4"/> keeps the one before its attribute. Outside
        // tags, spaces and line ends go even when they belong to an element's text, so values
        // containing them cannot be compared this way.
        if (c == '<')
            inTag = true;
        if (c == '>')
            inTag = false;
        // Drop the pretty-printing between tags.
        if ((c == '\n' || c == '\r' || c == ' ') && !inTag)
            continue;
        compact += c;
    }
    return compact;
}

TEST(XmlDataset, RootNameIsNoPartOfAddresses)
{
    auto ds = parsed("<cfg><NETWORK><KeepAlive>true</KeepAlive></NETWORK></cfg>");
    EXPECT_EQ(ds->getElementValue(path("NETWORK/KeepAlive")), "true");
    // The first step is looked up among the root's children. With the root's own name in front
    // nothing matches, which gives "" as a value and nullptr as an element.
    EXPECT_EQ(ds->getElementValue(path("cfg/NETWORK/KeepAlive")), "");
    EXPECT_EQ(ds->getElement(path("cfg/NETWORK/KeepAlive")), nullptr);
}

TEST(XmlDataset, ValuesAreTrimmedAndConvertedOnEveryCall)
{
    auto ds = parsed("<a><b> 12 </b><c>\n\t x \r\n</c><d>99999999999</d></a>");
    EXPECT_EQ(ds->getElementValue(path("b")), "12");
    const auto b = ds->getElement(path("b"));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->getSint32(), 12);
    // The element stays a string although its text is numeric; the conversion happens inside the
    // getter and changes nothing in the element.
    EXPECT_EQ(b->getValueType(), VT_STRING);
    EXPECT_EQ(ds->getElementValue(path("c")), "x");
    // Text without a number converts to 0, while 99999999999 is above the 32-bit maximum of
    // 2147483647 and raises instead.
    EXPECT_EQ(ds->getElement(path("c"))->getSint32(), 0);
    EXPECT_EQ(messageOf([&] { ds->getElement(path("d"))->getSint32(); }), "Conversion Error.");
}

TEST(XmlDataset, AttributeWinsOverChildOnTheLastStep)
{
    // Under b both an attribute and a child are called id and the attribute's 7 is taken, trimmed
    // like element text. Under c there is only the child, so the lookup falls back to it.
    auto ds = parsed("<r><b id=\" 7 \"><id>9</id></b><c><id>5</id></c></r>");
    EXPECT_EQ(ds->getElementValue(path("b/id")), "7");
    EXPECT_EQ(ds->getElementValue(path("c/id")), "5");
    // An attribute names no step before the last.
    EXPECT_EQ(ds->getElementValue(path("id")), "");
}

TEST(XmlDataset, IndexChoosesAmongChildrenOfTheSameName)
{
    // The index counts only children of the requested name: the second b has index 1 although <c/>
    // makes it the third child.
    auto ds = parsed("<a><b>1</b><c/><b>2</b></a>");
    EXPECT_EQ(ds->getElementValue(path("b", 0)), "1");
    EXPECT_EQ(ds->getElementValue(path("b", 1)), "2");
    EXPECT_EQ(ds->getElementValue(path("b", 2)), "");
    // An index past the end and a negative one both give nullptr rather than an exception. Only
    // getElement shows the difference between a missing element and an empty one, since the value
    // is "" for both.
    EXPECT_EQ(ds->getElement(path("b", 2)), nullptr);
    EXPECT_EQ(ds->getElement(path("b", -1)), nullptr);
    // An element without text reads as "" but exists.
    ASSERT_NE(ds->getElement(path("c")), nullptr);
    EXPECT_EQ(ds->getElementValue(path("c")), "");
}

TEST(XmlDataset, InsertNeverOverwritesAndCreatesMissingSteps)
{
    auto ds = parsed("<a><b>1</b></a>");
    // A path without an index that already leads to an element is refused, and the old text stays,
    // as the comparison below shows.
    EXPECT_EQ(messageOf([&] { insert(*ds, path("b"), "2"); }), "Element already exists");
    insert(*ds, path("c/d"), "x");
    EXPECT_EQ(text(*ds), "<a><b>1</b><c><d>x</d></c></a>");
}

TEST(XmlDataset, InsertAtAnIndexMovesTheExistingOnesUp)
{
    auto ds = parsed("<a><b>1</b><b>2</b></a>");
    // Index 1 is taken, yet the insert is not refused: the new element goes in front of the old
    // one, which is then found at index 2.
    insert(*ds, path("b", 1), "new");
    EXPECT_EQ(text(*ds), "<a><b>1</b><b>new</b><b>2</b></a>");
    EXPECT_EQ(ds->getElementValue(path("b", 1)), "new");
    EXPECT_EQ(ds->getElementValue(path("b", 2)), "2");

    // A fresh document, used for two inserts in a row. The final text also proves that the refused
    // insert at 7 left nothing behind.
    auto other = parsed("<a><b>1</b><b>2</b></a>");
    const std::string message = messageOf([&] { insert(*other, path("b", 7), "x"); });
    EXPECT_EQ(message, "Tried to access index position 7 with only 2 available");
    // Beyond the existing ones but within the child count: appended.
    insert(*other, path("b", 2), "3");
    EXPECT_EQ(text(*other), "<a><b>1</b><b>2</b><b>3</b></a>");
}

TEST(XmlDataset, InsertWithInvalidNameIsReported)
{
    auto ds = parsed("<a/>");
    // An XML name cannot start with a digit. The refusal by the DOM reaches the caller as the
    // dataset's own exception with a fixed prefix.
    EXPECT_EQ(messageOf([&] { insert(*ds, path("1bad"), "x"); }),
              "Error adding element working on DOM: Invalid character");
    // A DICOM step has no name at all.
    EXPECT_EQ(messageOf([&] { insert(*ds, QVTagAddress(0x0010, 0x0010, 0), "x"); }),
              "Error adding element working on DOM: Invalid character");
}

TEST(XmlDataset, AddElementCopiesAnyElement)
{
    auto ds = parsed("<a/>");
    // The element is typed as an integer, but the document holds only text, so it is read back as
    // "42". The missing step x is created on the way, as with insertElement.
    const QVXMLDataElement element(path("x/y"), VT_SINT32, "42");
    ds->addElement(&element);
    EXPECT_EQ(ds->getElementValue(path("x/y")), "42");
    EXPECT_EQ(messageOf([&] { ds->adoptElement(nullptr); }), "No Implementation");
    // createElement only hands out an empty string element that carries the address. The lookup at
    // the end shows that the document does not contain it until it is added.
    const auto created = ds->createElement(path("p/q"));
    EXPECT_EQ(created->getString(), "");
    EXPECT_EQ(created->getValueType(), VT_STRING);
    EXPECT_EQ(ds->getElement(path("p/q")), nullptr);
}

TEST(XmlDataset, UpdateChangesOnlyExistingTextAndNeverCreates)
{
    // One case for each outcome: b has text, x/y is missing, e exists without text, and f/id is an
    // attribute. Only the first and the last may change.
    auto ds = parsed("<a><b>1</b><e/><f id=\"3\"/></a>");
    const QVXMLDataElement b(path("b"), VT_STRING, "changed");
    ds->updateElement(&b);
    EXPECT_EQ(ds->getElementValue(path("b")), "changed");
    const QVXMLDataElement missing(path("x/y"), VT_STRING, "v");
    ds->updateElement(&missing);
    // There is no text in e to replace, so the new value is dropped without an error and <e/>
    // stays empty.
    const QVXMLDataElement empty(path("e"), VT_STRING, "v");
    ds->updateElement(&empty);
    const QVXMLDataElement attribute(path("f/id"), VT_STRING, "4");
    ds->updateElement(&attribute);
    EXPECT_EQ(text(*ds), "<a><b>changed</b><e/><f id=\"4\"/></a>");
}

TEST(XmlDataset, RemoveTakesTheSubtreeAndChecksTheIndex)
{
    auto ds = parsed("<a><b><c>1</c></b><b>2</b><d/></a>");
    ds->removeElement(path("b/x")); // only the last step missing: nothing
    ds->removeElement(path("x/y")); // an earlier step missing: nothing
    // The limit is the number of all children of <a>, two b and one d, and not the number of b
    // elements; hence 3 in the message.
    EXPECT_EQ(messageOf([&] { ds->removeElement(path("b", 9)); }),
              "Tried to access index position 9 with only 3 available");
    // Without an index the first b goes, together with its child c. The b holding 2 then becomes
    // the first one.
    ds->removeElement(path("b"));
    EXPECT_EQ(text(*ds), "<a><b>2</b><d/></a>");
    ds->removeElement(path("d"));
    EXPECT_EQ(text(*ds), "<a><b>2</b></a>");
}

TEST(XmlDataset, LoadNeedsANameAndAnExistingFile)
{
    // Neither the constructor nor the call supplies a name, so there is nothing to fall back on
    // and the load is refused.
    QVXMLDataset unnamed;
    EXPECT_EQ(messageOf([&] { unnamed.loadFile(""); }),
              "Invalid XML filename - load cancelled: no filename specified");
    dmtest::TempFolder dir;
    const TQVString missing = dir.file("missing.xml");
    EXPECT_EQ(messageOf([&] { unnamed.loadFile(missing); }), "Invalid XML filename: file does not exist" + missing);
    // The name is kept even though the load failed, so a later call with an empty name would refer
    // to this file.
    EXPECT_EQ(unnamed.getFilename(), missing);

    const TQVString file = dir.file("cfg.xml");
    std::ofstream(file) << "<cfg><v>1</v></cfg>";
    QVXMLDataset named(file);
    // An empty argument means the name given to the constructor.
    named.loadFile("");
    EXPECT_EQ(named.getElementValue(path("v")), "1");
}

TEST(XmlDataset, UnreadableFileIsLoggedAndLeavesNoDocument)
{
    dmtest::TempFolder dir;
    const TQVString name = dir.file("socket.xml");
    // A socket exists and is no folder, but nobody can open it.
    const devodirtest::SocketFile socket(name);
    // If the socket were not bound there would be no file at all, and loadFile would raise its
    // "does not exist" error instead of reaching the parser.
    ASSERT_TRUE(socket.bound());

    dmtest::LogCapture log(QV_LOG_TRACE);
    QVXMLDataset ds(name);
    // Unlike a missing file, a file that cannot be read raises nothing here. The caller learns of
    // it only through hasDocument and the log.
    ds.loadFile("");
    EXPECT_FALSE(ds.hasDocument());
    EXPECT_EQ(ds.getElementValue(path("x")), "");
    ASSERT_EQ(log.count("XML Exception caught while loading the XML file [" + name + "] [Code="), 1u);
    const std::vector<std::string> lines = log.lines();
    bool detailed = false;
    // The three parts must stand in one and the same log line; spread over several lines they
    // would not count.
    for (const std::string& line : lines)
        detailed |= line.find("[Message=") != std::string::npos && line.find("[File=") != std::string::npos &&
                    line.find("[Line = ") != std::string::npos;
    EXPECT_TRUE(detailed);
}

TEST(XmlDataset, ClearGivesTheFileNamedRootDeclaredIso88591)
{
    dmtest::TempFolder dir;
    const TQVString file = dir.file("Setup.xml");
    // The old root name, the child and the UTF-8 declaration all differ from what clear must
    // produce, so leftovers of any of them would show.
    std::ofstream(file) << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Old><x>1</x></Old>";
    QVXMLDataset ds(file);
    ds.loadFile("");
    ASSERT_TRUE(ds.hasDocument());
    ds.clear();
    EXPECT_EQ(ds.getEncoding(), "ISO8859-1");
    ds.saveFile("");

    const std::string bytes = dmtest::readFile(file);
    // rfind with position 0 can match only at the start, so this checks that the file begins with
    // the declaration.
    EXPECT_EQ(bytes.rfind("<?xml version=\"1.0\" encoding=\"ISO8859-1\"", 0), 0u) << bytes;
    // Pretty-printed: the declaration and the root on lines of their own.
    EXPECT_NE(bytes.find("?>\n<Setup/>\n"), std::string::npos) << bytes;

    // A second dataset reads the file, so the checks below see what was written and not what the
    // first one still holds in memory.
    QVXMLDataset again(file);
    again.loadFile("");
    ASSERT_TRUE(again.hasDocument());
    // A new iterator stands on the root. When the root has no children the walk counts as over at
    // once, though getName still answers the root's name.
    auto walk = again.createIterator();
    EXPECT_EQ(walk->getName(), "Setup");
    EXPECT_TRUE(walk->isEnd()); // the root has no children
    EXPECT_EQ(text(again), "<Setup/>");
}

TEST(XmlDataset, ClearWithoutDocumentDoesNothing)
{
    QVXMLDataset ds("/tmp/Setup.xml");
    // Having a file name is not enough: clear replaces a loaded document but does not create the
    // first one.
    ds.clear();
    EXPECT_FALSE(ds.hasDocument());
}

TEST(XmlDataset, SavedDocumentsArePrettyPrinted)
{
    auto ds = parsed("<a><b><c>1</c></b></a>");
    dmtest::TempFolder dir;
    ds->saveFile(dir.file("p.xml"));
    const std::string bytes = dmtest::readFile(dir.file("p.xml"));
    // Each level is indented by two spaces, and an element holding only text stays on one line, so
    // that its value gains no white space.
    EXPECT_NE(bytes.find("<a>\n  <b>\n    <c>1</c>\n  </b>\n</a>"), std::string::npos) << bytes;
}

TEST(XmlDataset, SaveFailuresRaiseAfterAWarning)
{
    QVXMLDataset unnamed;
    EXPECT_EQ(messageOf([&] { unnamed.saveFile(""); }), "Invalid XML filename - save cancelled: no filename specified");

    // The capture must exist before the saves, because the exception text is the same for
    // different causes and only the log tells them apart.
    dmtest::LogCapture log(QV_LOG_TRACE);
    auto ds = parsed("<a/>");
    EXPECT_EQ(messageOf([&] { ds->saveFile("/nonexistent-folder/x.xml"); }), "Error writing XML file");
    EXPECT_EQ(log.count("An XML-error occurred writing the XML file [/nonexistent-folder/x.xml] returning this error "
                        "code ["),
              1u);

    // This dataset never had a document. The caller gets the same exception as for an unwritable
    // path, but the log names the missing object.
    QVXMLDataset empty;
    dmtest::TempFolder dir;
    EXPECT_EQ(messageOf([&] { empty.saveFile(dir.file("none.xml")); }), "Error writing XML file");
    EXPECT_EQ(log.count("Cannot write XML file (NULL-object)."), 1u);
}

TEST(XmlDataset, DocumentThatCannotBeWrittenLeavesTheFileAsItWas)
{
    dmtest::TempFolder dir;
    const TQVString file = dir.file("Keep.xml");
    const std::string original = "<Keep><v>1</v></Keep>";
    std::ofstream(file) << original;
    QVXMLDataset ds(file);
    ds.loadFile("");
    // An element name that Latin-1 cannot carry.
    insert(ds, path("\xE2\x82\xAC"), "euro");
    // The encoding is changed after the insert, so the name is accepted into the tree and the
    // trouble appears only on saving. In text a character reference could stand in for the euro
    // sign, but a name has no such way out.
    ds.setEncoding("ISO8859-1");
    EXPECT_EQ(messageOf([&] { ds.saveFile(""); }), "Error writing XML file");
    // The file must match byte for byte, so the target may not be emptied or partly written before
    // the whole document has proved writable.
    EXPECT_EQ(dmtest::readFile(file), original);
}

TEST(XmlDataset, TextIsUtf8WhateverTheLocaleAndTheFileEncoding)
{
    // With the plain C locale in force, a conversion that went through the process locale would
    // not get the umlauts right.
    devodirtest::ScopedCLocale plain("C");

    // Declared Latin-1: the byte FC is ü.
    auto latin = parsed("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r><n>M\xFCller</n></r>");
    EXPECT_EQ(latin->getElementValue(path("n")), "M\xC3\xBCller");
    // UTF-8 (no declaration).
    auto utf8 = parsed("<r><n>M\xC3\xBCller \xE2\x82\xAC</n></r>");
    EXPECT_EQ(utf8->getElementValue(path("n")), "M\xC3\xBCller \xE2\x82\xAC");
    // An encoding given to memoryParse overrides detection.
    auto forced = parsed("<r><n>M\xFCller</n></r>", "ISO-8859-1");
    // Without a declaration the parser would assume UTF-8, in which a lone FC byte is invalid.
    // Only the encoding passed in makes this text readable.
    EXPECT_EQ(forced->getElementValue(path("n")), "M\xC3\xBCller");

    // Names and values written as UTF-8 come out in the declared encoding.
    dmtest::TempFolder dir;
    const TQVString file = dir.file("Names.xml");
    std::ofstream(file) << "<x/>";
    QVXMLDataset ds(file);
    ds.loadFile("");
    // After clear the document has the root Names and is declared ISO8859-1, which decides the
    // bytes written below.
    ds.clear();
    // The literal is split because a hex escape takes every hex digit that follows: written
    // together, the e would become part of \x9F.
    insert(ds, path("Stra\xC3\x9F" "e"), "G\xC3\xB6the");
    ds.saveFile("");
    const std::string bytes = dmtest::readFile(file);
    // Each umlaut shrinks from two bytes to one: C3 9F becomes DF in the tag name and C3 B6
    // becomes F6 in the text.
    EXPECT_NE(bytes.find("<Stra\xDF" "e>G\xF6the</Stra\xDF" "e>"), std::string::npos) << bytes;
    QVXMLDataset back(file);
    back.loadFile("");
    EXPECT_EQ(back.getElementValue(path("Stra\xC3\x9F" "e")), "G\xC3\xB6the");
}

TEST(XmlDataset, EncodingSetOnAParsedDocumentIsUsedWhenSaving)
{
    auto ds = parsed("<r><n>\xC3\xA9</n></r>");
    // The text was read as UTF-8, but the answer is the declared encoding, and nothing was
    // declared.
    EXPECT_EQ(ds->getEncoding(), "");
    ds->setEncoding("ISO-8859-1");
    dmtest::TempFolder dir;
    ds->saveFile(dir.file("e.xml"));
    const std::string bytes = dmtest::readFile(dir.file("e.xml"));
    EXPECT_NE(bytes.find("encoding=\"ISO-8859-1\""), std::string::npos) << bytes;
    // The declaration alone would not do: the bytes must follow it, so C3 A9 has to come out as
    // the single byte E9.
    EXPECT_NE(bytes.find("<n>\xE9</n>"), std::string::npos) << bytes;
}

TEST(XmlDataset, DocumentTypeName)
{
    EXPECT_EQ(parsed("<!DOCTYPE catalogue [<!ELEMENT catalogue ANY>]><catalogue/>")->getDocumentTypeName(),
              "catalogue");
    // A document without a DOCTYPE and a dataset without a document both answer "", so callers
    // need no check beforehand.
    EXPECT_EQ(parsed("<r/>")->getDocumentTypeName(), "");
    QVXMLDataset none;
    EXPECT_EQ(none.getDocumentTypeName(), "");
}

TEST(XmlDataset, NothingIsFetchedFromOutsideTheDocument)
{
    dmtest::TempFolder dir;
    // Both files really exist, so a missing text proves that they were not used, and not merely
    // that they were not found.
    const TQVString secret = dir.file("secret.txt");
    std::ofstream(secret) << "SECRET";
    const TQVString dtd = dir.file("external.dtd");
    std::ofstream(dtd) << "<!ENTITY fromDtd \"FROMDTD\">";

    // An external DTD is not loaded; an external entity is not resolved.
    auto withDtd = std::make_unique<QVXMLDataset>();
    withDtd->memoryParse("<!DOCTYPE r SYSTEM \"file://" + dtd + "\"><r><v>x</v></r>", "");
    EXPECT_EQ(withDtd->getElementValue(path("v")), "x");
    auto entity = std::make_unique<QVXMLDataset>();
    entity->memoryParse("<!DOCTYPE r [<!ENTITY e SYSTEM \"file://" + secret + "\">]><r><v>&e;</v></r>", "");
    // Whether the unresolved entity leaves an empty value or something else is left open; only the
    // file's content must not appear.
    EXPECT_EQ(entity->getElementValue(path("v")).find("SECRET"), std::string::npos);
}

TEST(XmlDataset, EntityExpansionIsBounded)
{
    // The classic exponential entity document: 10^9 expansions if unbounded.
    std::string xml = "<!DOCTYPE r [<!ENTITY e0 \"lol\">";
    // Each entity holds ten references to the one before it. From the 3 bytes of e0, e1 grows to
    // 30 and e2 to 300, so e9 would reach 3,000,000,000 bytes.
    for (int i = 1; i <= 9; ++i)
        xml += "<!ENTITY e" + std::to_string(i) + " \"" + [&] {
            std::string s;
            for (int k = 0; k < 10; ++k)
                s += "&e" + std::to_string(i - 1) + ";";
            return s;
        }() + "\">";
    xml += "]><r><v>&e9;</v></r>";
    const auto start = std::chrono::steady_clock::now();
    QVXMLDataset ds;
    ds.memoryParse(xml, "");
    // Only the size is limited, so the parser may cut the expansion short or give up on the
    // document altogether.
    EXPECT_LT(ds.getElementValue(path("v")).size(), 100000u);
    // Unbounded, the parse would not end for hours; the bound is loose enough
    // for the sanitizer build on a busy machine.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(300));
}

TEST(XmlDataset, UnsupportedStreamOperationsWarn)
{
    dmtest::LogCapture log(QV_LOG_TRACE);
    auto ds = parsed("<a/>");
    std::ostringstream out;
    std::istringstream in("x");
    // None of the three calls may raise. Each leaves one warning, and the output stream stays
    // empty.
    ds->print(out);
    ds->writeDatasetToStream(out);
    ds->readDatasetFromStream(in);
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(log.count("Write to stream not implemented for QVXMLDataset"), 1u);
    EXPECT_EQ(log.count("QVXMLDataset::writeDatasetToStream not implemented"), 1u);
    EXPECT_EQ(log.count("QVXMLDataset::readDatasetFromStream not implemented"), 1u);
    EXPECT_EQ(ds->getEncodedLength(), 0u);
}

TEST(XmlDataset, MalformedTextGivesNoValuesAndNoException)
{
    for (const char* bad : {"", "not xml", "<a><b>1</b>", "<a></b>", "\xFF\xFE<\0a", "<a>&undefined;</a>"}) {
        QVXMLDataset ds;
        ds.memoryParse(bad, "");
        // In "<a><b>1</b>" a complete b comes before the error, yet its value must not be offered:
        // a failed parse gives no partial result.
        EXPECT_EQ(ds.getElementValue(path("b")), "") << bad;
        auto walk = ds.createIterator();
        // The limit of ten steps keeps a walk that never reports its end from hanging the test.
        for (int i = 0; i < 10 && !walk->isEnd(); ++i)
            walk->next();
    }
}

TEST(XmlDataElement, TextConversionsAndDetachedCopies)
{
    QVXMLDataElement e(path("a"), VT_STRING, "-5");
    EXPECT_EQ(e.getSint16(), -5);
    EXPECT_EQ(e.getLong(), -5);
    EXPECT_EQ(e.getFloat64(), -5.0);
    // This value is below the 32-bit minimum of about -2.1 billion, so it shows that nothing is
    // narrowed on the way.
    e.setLong(-9000000000LL);
    EXPECT_EQ(e.getString(), "-9000000000");
    EXPECT_EQ(e.getLong(), -9000000000LL);
    // setInt64 writes the bits as an unsigned number, so -1 becomes 2^64 - 1, and getInt64 turns
    // that text back into -1. setLong above keeps the sign in the text.
    e.setInt64(-1);
    EXPECT_EQ(e.getString(), "18446744073709551615");
    EXPECT_EQ(e.getInt64(), -1);
    e.setUint32(4000000000u);
    EXPECT_EQ(e.getUint32(), 4000000000u);
    e.setFloat64(0.1);
    // The text has 20 digits after the point, enough to show that the nearest double to 0.1 lies
    // slightly above it.
    EXPECT_EQ(e.getString(), "0.10000000000000000555");
    e.setSint16(-7);
    EXPECT_EQ(e.getString(), "-7");
    EXPECT_EQ(e.getLength(), 2u);
    // 77 is an arbitrary marker: it shows that the length is left untouched when there is no array
    // to give.
    uint32_t length = 77;
    EXPECT_EQ(e.getUint8Array(length), nullptr);
    EXPECT_EQ(length, 77u);
    // Setting a date has no effect on this kind of element, so the text from setSint16 remains.
    e.setDate(QVDate(2020, 1, 2));
    EXPECT_EQ(e.getString(), "-7");
    // The copy is taken before the original is emptied and must keep both its text and its
    // address.
    const auto copy = e.clone();
    e.setString("");
    EXPECT_TRUE(e.isEmpty());
    EXPECT_EQ(copy->getString(), "-7");
    EXPECT_EQ(copy->getTagAddress().lastElement().getName(), "a");
}

} // namespace
