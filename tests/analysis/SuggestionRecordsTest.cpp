/*
 * Checks the suggestion records from a single record up to the collection, using values built in
 * memory, with no database or page. Suggestions go into a heading in call order, a suggestion can
 * hold children of its own, and headings go into a collection. Most cases add records through
 * these calls and read them back through the public fields or the bounds-checked GetItem.
 */
#include <analysis/SiteSuggestion.h>
#include <analysis/cSuggestionCollection.h>
#include <platform/RuntimeException.h>

#include <gtest/gtest.h>

namespace {

// Builds a suggestion that only carries children: its own type and message are never set here, and
// an empty list gives a wrapper without children.
cSuggestion wrapper(std::initializer_list<const char *> children)
{
    cSuggestion w;
    for (const char *child : children)
        w.AddSuggestion(SiteSuggestion::SuggestionTypeWarning, QStringLiteral("Links"), QString::fromLatin1(child));
    return w;
}

} // namespace

TEST(SuggestionRecords, TypeCodesAreTheSharedValues)
{
    EXPECT_EQ(SiteSuggestion::SuggestionTypeError, 1);
    EXPECT_EQ(SiteSuggestion::SuggestionTypeWarning, 2);
    EXPECT_EQ(SiteSuggestion::SuggestionTypeTip, 3);
    EXPECT_EQ(SiteSuggestion::SuggestionTypeOK, 4);

    SiteSuggestion flat;
    // On this type AddSuggestion fills the object's own fields, so the array of suggestions stays
    // empty; on cSuggestion the same call appends a child instead.
    flat.AddSuggestion(SiteSuggestion::SuggestionTypeTip, QStringLiteral("Title"), QStringLiteral("m"));
    EXPECT_EQ(flat.Type, 3);
    EXPECT_EQ(flat.Topic, QStringLiteral("Title"));
    EXPECT_EQ(flat.Warning, QStringLiteral("m"));
    EXPECT_TRUE(flat.GetSuggestionsAsArray().isEmpty());
}

TEST(SuggestionRecords, HeadingKeepsCallOrderAndLastIndexWithoutTheTopic)
{
    cSuggestionHeading heading;
    EXPECT_EQ(heading.Lastindex, 0);
    heading.AddSuggestion(1, QStringLiteral("TopicText"), QStringLiteral("first"));
    // Lastindex is 0 both before and after the first add, so it can't tell an empty heading from
    // one with a single item; Items.size() can.
    EXPECT_EQ(heading.Lastindex, 0);
    heading.AddSuggestion(2, QStringLiteral("TopicText"), QStringLiteral("second"));
    heading.Add(cSuggestion(4, QStringLiteral("third")));
    EXPECT_EQ(heading.Lastindex, 2);
    ASSERT_EQ(heading.Items.size(), 3u);
    EXPECT_EQ(heading.GetItem(0).Message, QStringLiteral("first"));
    EXPECT_EQ(heading.GetItem(1).Type, 2);
    EXPECT_EQ(heading.GetItem(2).Message, QStringLiteral("third"));
    EXPECT_TRUE(heading.Heading.isEmpty()) << "the topic is not stored";
    EXPECT_THROW(static_cast<void>(heading.GetItem(3)), platform::OutOfBoundsException);
    EXPECT_THROW(static_cast<void>(heading.GetItem(-1)), platform::OutOfBoundsException);
}

TEST(SuggestionRecords, ChildAddLeavesTheParentAsItWas)
{
    cSuggestion parent(2, QStringLiteral("parent"));
    EXPECT_FALSE(parent.HasChildren());
    parent.AddSuggestion(1, QStringLiteral("Links"), QStringLiteral("child"));
    EXPECT_TRUE(parent.HasChildren());
    EXPECT_EQ(parent.Type, 2);
    EXPECT_EQ(parent.Message, QStringLiteral("parent"));
    // ASSERT rather than EXPECT, since indexing Items[0] below needs the element to exist.
    ASSERT_EQ(parent.Items.size(), 1u);
    EXPECT_EQ(parent.Items[0].Type, 1);
    EXPECT_EQ(parent.Items[0].Message, QStringLiteral("child"));
}

TEST(SuggestionRecords, SetItemsForMovesOnlyEachWrappersFirstChild)
{
    cSuggestionHeading heading;
    heading.AddSuggestion(2, QString(), QStringLiteral("summary"));
    // Three wrappers give two children: the empty one is skipped without leaving a gap, and "w3b"
    // is dropped because only the first child of its wrapper is taken.
    heading.SetItemsFor(heading.Lastindex, {wrapper({"w1"}), wrapper({}), wrapper({"w3a", "w3b"})});
    const cSuggestion &summary = heading.GetItem(0);
    ASSERT_EQ(summary.Items.size(), 2u);
    EXPECT_EQ(summary.Items[0].Message, QStringLiteral("w1"));
    EXPECT_EQ(summary.Items[1].Message, QStringLiteral("w3a"));
    EXPECT_EQ(summary.Items[1].Type, 2);
    EXPECT_FALSE(summary.Items[1].HasChildren());
}

TEST(SuggestionRecords, SetItemsForOutsideItemsFailsOnlyWhenAChildWouldBeAttached)
{
    cSuggestionHeading heading;
    heading.AddSuggestion(2, QString(), QStringLiteral("summary"));
    // Index 5 is out of range, yet nothing throws, because empty wrappers give no child to attach.
    EXPECT_NO_THROW(heading.SetItemsFor(5, {wrapper({}), wrapper({})}));
    EXPECT_NO_THROW(heading.SetItemsFor(5, {}));
    // The heading has one item, so index 1 is just past the end; the empty wrapper passes and the
    // one holding "x" throws.
    EXPECT_THROW(heading.SetItemsFor(1, {wrapper({}), wrapper({"x"})}), platform::OutOfBoundsException);
    EXPECT_THROW(heading.SetItemsFor(-1, {wrapper({"x"})}), platform::OutOfBoundsException);
    // The rejected calls must leave the existing item without children.
    EXPECT_FALSE(heading.GetItem(0).HasChildren());
}

TEST(SuggestionRecords, CollectionKeepsEmptyHeadingsInOrderAndMessagesAsGiven)
{
    cSuggestionCollection collection;
    cSuggestionHeading empty;
    empty.Heading = QStringLiteral("Title");
    cSuggestionHeading filled;
    filled.Heading = QStringLiteral("Headers");
    // Page text reaches the records as plain text; escaping is the renderer's job.
    filled.AddSuggestion(2, QString(), QStringLiteral("The header tag '<script>x</script> &amp;' ..."));
    collection.AddItem(empty);
    collection.AddItem(filled);
    ASSERT_EQ(collection.Headings.size(), 2u);
    EXPECT_EQ(collection.Headings[0].Heading, QStringLiteral("Title"));
    EXPECT_TRUE(collection.Headings[0].Items.empty());
    EXPECT_EQ(collection.Headings[1].GetItem(0).Message, QStringLiteral("The header tag '<script>x</script> &amp;' ..."));
}
