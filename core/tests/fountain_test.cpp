/*
 * Tests the Fountain reader and writer through interchange_script. Constructs, emphasis, title
 * pages, line endings and invalid UTF-8 are read and checked, and scripts are written and read
 * back. describe turns each block into one line, with style marks as the letters b, i and u, and
 * each title page into one pipe-joined line, so failures print readable differences. Round-trip
 * tests compare the first reading with the reading of the written text; some also require writing
 * that second reading to give identical text. Generated long and hostile inputs check block counts
 * and that reading finishes.
 */
#include "interchange/fountain.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

using rq::core::interchange_script;
using rq::core::read_fountain;
using rq::core::script_block;
using rq::core::script_document;
using rq::core::text_style;
using rq::core::title_page;
using rq::core::write_fountain;

// Blocks as one line each, so that a failure shows what was read.
std::string describe(const script_block& b) {
    // Only set flags are printed. Each style prints as [begin,end) followed by the letters of its
    // marks in the order b, i, u, so bold with italic prints as bi.
    std::string out = b.type + " \"" + b.text + "\"";
    if (!b.scene_number.empty()) out += " #" + b.scene_number;
    if (b.dual) out += " dual";
    if (b.centered) out += " centered";
    if (b.lyrics) out += " lyrics";
    if (b.page_break) out += " pageBreak";
    if (b.synopsis) out += " synopsis";
    // Unlike the FDX test's describe, no space separates "level" from the number.
    if (b.level) out += " level" + std::to_string(b.level);
    for (const auto& s : b.styles) {
        out += " [" + std::to_string(s.begin) + "," + std::to_string(s.end) + ")";
        if (s.marks & text_style::bold) out += "b";
        if (s.marks & text_style::italic) out += "i";
        if (s.marks & text_style::underline) out += "u";
    }
    return out;
}

std::vector<std::string> describe(const std::vector<script_block>& blocks) {
    std::vector<std::string> out;
    for (const auto& b : blocks) out.push_back(describe(b));
    return out;
}

// Every field is printed with its name, so a value filed under the wrong field shows in the
// failure.
std::string describe(const title_page& p) {
    return "title=" + p.title + "|credit=" + p.credit + "|author=" + p.author + "|source=" + p.source +
           "|draft=" + p.draft_date + "|contact=" + p.contact + "|copyright=" + p.copyright + "|notes=" + p.notes;
}

// A failed read records the input and returns an empty list, so the caller's comparison fails too
// and shows what was expected.
std::vector<std::string> read_blocks(const std::string& text) {
    auto script = read_fountain(text);
    EXPECT_TRUE(script) << text;
    return script ? describe(script.value().document.blocks) : std::vector<std::string>{};
}

struct construct_case {
    const char* name;
    std::string fountain;
    std::vector<std::string> blocks;
};

TEST(Fountain, ReadsEachConstruct) {
    // Each construct sits next to its near miss: a heading prefix with no place after it, a
    // capitalised line with nothing below it, TO: inside a sentence, an unclosed note or boneyard.
    // The "TO: inside a sentence" case also shows that "CUT TO:" followed directly by text reads
    // as a cue and dialogue, not a transition.
    const std::vector<construct_case> cases = {
        {"scene heading prefixes, any case, dot or space",
         "INT. HOUSE - DAY\n\nEXT. FIELD\n\nEST. CITY\n\nINT./EXT. CAR\n\nINT/EXT CAR\n\nI/E CAR\n\nint. kitchen",
         {"sceneHeading \"INT. HOUSE - DAY\"", "sceneHeading \"EXT. FIELD\"", "sceneHeading \"EST. CITY\"",
          "sceneHeading \"INT./EXT. CAR\"", "sceneHeading \"INT/EXT CAR\"", "sceneHeading \"I/E CAR\"",
          "sceneHeading \"int. kitchen\""}},
        {"forced heading, scene numbers", ".SNIPER SCOPE POV\n\nINT. HOUSE - DAY #1A#\n\n.FLASHBACK #I-1-A#",
         {"sceneHeading \"SNIPER SCOPE POV\"", "sceneHeading \"INT. HOUSE - DAY\" #1A", "sceneHeading \"FLASHBACK\" #I-1-A"}},
        {"\"INT.\" alone has no place after it", "INT.", {"action \"INT.\""}},
        {"INT inside a sentence or a word", "He walks INT. the house.\n\nINTERIOR DECORATORS",
         {"action \"He walks INT. the house.\"", "action \"INTERIOR DECORATORS\""}},
        {"a heading needs a blank line after it", "INT. HOUSE - DAY\nThe door opens.",
         {"action \"INT. HOUSE - DAY\nThe door opens.\""}},
        {"an ellipsis does not force a heading", "...and then nothing.", {"action \"...and then nothing.\""}},
        {"cue, extensions, parentheticals, dialogue",
         "STEEL (V.O.)\n(beat)\nBeer's ready!\n(smiling)\nCold, too.\n\nHANS (on the radio)\nWhat?\n\nR2D2 (CONT'D)\nBeep.",
         {"character \"STEEL (V.O.)\"", "parenthetical \"(beat)\"", "dialogue \"Beer's ready!\"",
          "parenthetical \"(smiling)\"", "dialogue \"Cold, too.\"", "character \"HANS (on the radio)\"",
          "dialogue \"What?\"", "character \"R2D2 (CONT'D)\"", "dialogue \"Beep.\""}},
        {"a capitalised line with no text after it is action", "BRICK", {"action \"BRICK\""}},
        {"a cue followed by a blank line is action", "BRICK\n\nHe waits.", {"action \"BRICK\"", "action \"He waits.\""}},
        {"a name needs a letter", "23\nskidoo", {"action \"23\nskidoo\""}},
        {"forced cue keeps its case", "@McCLANE\nYippie ki-yay!", {"character \"McCLANE\"", "dialogue \"Yippie ki-yay!\""}},
        {"dialogue lines and the two-space blank line", "BOB\nOne.\nTwo.\n  \nThree.",
         {"character \"BOB\"", "dialogue \"One.\nTwo.\n\nThree.\""}},
        {"dual dialogue marks the second cue", "BRICK\nScrew retirement.\n\nSTEEL ^\nScrew retirement.",
         {"character \"BRICK\"", "dialogue \"Screw retirement.\"", "character \"STEEL\" dual", "dialogue \"Screw retirement.\""}},
        {"lyrics, sung and as action", "WONKA\n~Come with me\n~and you'll be\n\n~Willy Wonka!",
         {"character \"WONKA\"", "dialogue \"Come with me\nand you'll be\" lyrics", "action \"Willy Wonka!\" lyrics"}},
        {"transitions", "CUT TO:\n\n> FADE OUT.\n\nSMASH CUT TO:", {"transition \"CUT TO:\"", "transition \"FADE OUT.\"", "transition \"SMASH CUT TO:\""}},
        {"TO: inside a sentence is action", "He drives TO: the coast.\n\nCUT TO:\nThe car.",
         {"action \"He drives TO: the coast.\"", "character \"CUT TO:\"", "dialogue \"The car.\""}},
        {"centred text", "> THE END <\n\n>Over two<\n> lines <", {"action \"THE END\" centered", "action \"Over two\nlines\" centered"}},
        {"page breaks", "===\n\n======", {"horizontalRule \"\" pageBreak", "horizontalRule \"\" pageBreak"}},
        {"sections and synopses", "# Act One\n\n### Sequence\n\n= The heroes meet.",
         {"heading \"Act One\" level1", "heading \"Sequence\" level3", "paragraph \"The heroes meet.\" synopsis"}},
        {"forced action, line breaks and indentation kept", "!BRICK\nSteel.\n\nOne\n    indented\n\ttabbed",
         {"action \"BRICK\nSteel.\"", "action \"One\n    indented\n    tabbed\""}},
        {"notes stay in the text; one on its own lines is action",
         "[[A note\nover lines]]\n\nHe waits. [[Or runs?]] Then goes.\n\nBOB\nHi [[note\n  \nmore]] there.",
         {"action \"[[A note\nover lines]]\"", "action \"He waits. [[Or runs?]] Then goes.\"", "character \"BOB\"",
          "dialogue \"Hi [[note\n\nmore]] there.\""}},
        {"a note cannot cross a blank line", "[[unfinished\n\nINT. HOUSE - DAY",
         {"action \"[[unfinished\"", "sceneHeading \"INT. HOUSE - DAY\""}},
        {"boneyard over blank lines is one action block", "/* cut\n\nINT. GONE - DAY\n\nBOB\nBye. */\n\nEXT. KEPT - DAY",
         {"action \"/* cut\n\nINT. GONE - DAY\n\nBOB\nBye. */\"", "sceneHeading \"EXT. KEPT - DAY\""}},
        {"boneyard inside dialogue", "BOB\nHello /* cut\n\nthis */ there.", {"character \"BOB\"", "dialogue \"Hello /* cut\n\nthis */ there.\""}},
        {"unterminated boneyard and note are plain text", "He /* waits.\n\nShe [[ runs.",
         {"action \"He /* waits.\"", "action \"She [[ runs.\""}},
        {"a note's capitals do not make a cue", "[[NOTE]]\nthen text", {"action \"[[NOTE]]\nthen text\""}},
    };
    for (const auto& c : cases) EXPECT_EQ(read_blocks(c.fountain), c.blocks) << c.name;
}

TEST(Fountain, ReadsEmphasisAndEscapesAsStyles) {
    // Worked example: in "a *b **c** d* e" the markers are removed, leaving "a b c d e". Italic
    // covers "b c d" at [2,7) and bold covers "c" at [4,5), so the styles come back split at each
    // change as [2,4)i [4,5)bi [5,7)i. In the second "dialed" case, the star before 69 is closed
    // by the one after 23, so italic covers [10,24), beginning after the ten characters of "He
    // dialed ".
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"*italic*", "action \"italic\" [0,6)i"},
        {"**bold**", "action \"bold\" [0,4)b"},
        {"***both***", "action \"both\" [0,4)bi"},
        {"_under_", "action \"under\" [0,5)u"},
        {"_**bold under**_ x", "action \"bold under x\" [0,10)bu"},
        {"a *b **c** d* e", "action \"a b c d e\" [2,4)i [4,5)bi [5,7)i"},
        {"From the *Cobra Kai* dojo", "action \"From the Cobra Kai dojo\" [9,18)i"},
        // Spaces matter: a run after a space cannot close.
        {"He dialed *69 and then *23, and hung up.", "action \"He dialed *69 and then *23, and hung up.\""},
        {"He dialed *69 and then 23*, and hung up.", "action \"He dialed 69 and then 23, and hung up.\" [10,24)i"},
        {"**\\*9765\\***", "action \"*9765*\" [0,6)b"},
        {"\\_not\\_ and \\\\ and \\q", "action \"_not_ and \\ and \\q\""},
        // Emphasis ends at the line; code points count, not bytes.
        {"*one\ntwo*", "action \"*one\ntwo*\""},
        {"né *été*", "action \"né été\" [3,6)i"},
        // Inside notes and boneyard nothing is markup.
        {"[[*a*]] */* _x_ */", "action \"[[*a*]] */* _x_ */\""},
        {"*[[note]] spans*", "action \"[[note]] spans\" [0,14)i"},
    };
    for (const auto& [fountain, expected] : cases) {
        const auto blocks = read_blocks(fountain);
        // Every input is a single paragraph, so a second block means the markup split it.
        ASSERT_EQ(blocks.size(), 1u) << fountain;
        EXPECT_EQ(blocks[0], expected) << fountain;
    }
}

TEST(Fountain, ReadsTheTitlePage) {
    // The title spans two indented lines and loses its emphasis markers. "Authors" fills author,
    // and the indented contact lines, the tab-indented one included, are joined by a line break.
    // The unknown Revision key is kept as an extra line of the notes.
    const std::string text =
        "Title:\n    _**BRICK & STEEL**_\n    _**FULL RETIRED**_\nCredit: Written by\nAuthors: Stu Maschwitz\n"
        "Source: Story by KTM\nDraft date: 1/20/2012\nContact:\n\tNext Level Productions\n    1588 Mission Dr.\n"
        "Copyright: (c) 2012\nNotes: First draft\nRevision: Blue\n\nEXT. BRICK'S PATIO - DAY";
    auto script = read_fountain(text);
    ASSERT_TRUE(script);
    EXPECT_EQ(describe(script.value().title),
              "title=BRICK & STEEL\nFULL RETIRED|credit=Written by|author=Stu Maschwitz|source=Story by KTM"
              "|draft=1/20/2012|contact=Next Level Productions\n1588 Mission Dr.|copyright=(c) 2012"
              "|notes=First draft\nRevision: Blue");
    EXPECT_EQ(describe(script.value().document.blocks), std::vector<std::string>{"sceneHeading \"EXT. BRICK'S PATIO - DAY\""});

    // Key-looking lines are a title page only with a known key, at the top, every line a key or a value.
    for (const std::string body : {"Revision: Blue\n\nINT. A - B", "Note: he waits.\nThen leaves.", "INT. A - B\n\nTitle: Late"}) {
        auto other = read_fountain(body);
        ASSERT_TRUE(other);
        EXPECT_EQ(describe(other.value().title), describe(title_page{})) << body;
    }
}

TEST(Fountain, LineEndingsBomAndTabsReadAlike) {
    const std::string lf = "Title: T\n\nINT. A - DAY\n\nBOB\nHi.\nThere.\n\n\tIndented.\n";
    auto expected = read_fountain(lf);
    ASSERT_TRUE(expected);
    auto replace_all = [](std::string s, const std::string& from, const std::string& to) {
        // The search resumes after the inserted text. Without that, replacing \n by \r\n would
        // find the same \n again and never end.
        for (size_t at = 0; (at = s.find(from, at)) != std::string::npos; at += to.size()) s.replace(at, from.size(), to);
        return s;
    };
    // Variants: CRLF, lone CR, a leading UTF-8 byte order mark, and the mark with CRLF. Each must
    // give the same blocks and the title "T".
    for (const auto& variant : {replace_all(lf, "\n", "\r\n"), replace_all(lf, "\n", "\r"), "\xEF\xBB\xBF" + lf,
                                "\xEF\xBB\xBF" + replace_all(lf, "\n", "\r\n")}) {
        auto script = read_fountain(variant);
        ASSERT_TRUE(script);
        EXPECT_EQ(describe(script.value().document.blocks), describe(expected.value().document.blocks));
        EXPECT_EQ(script.value().title.title, "T");
    }
    // The tab before "Indented." reads as four spaces.
    EXPECT_EQ(expected.value().document.blocks.back().text, "    Indented.");
}

TEST(Fountain, InvalidUtf8FailsWithItsLine) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"ok\nbad \xff here", "line 2: the text is not valid UTF-8"},
        {"a\r\nb\r\n\xc0\xaf overlong", "line 3: the text is not valid UTF-8"},
        {"a\rb\r\xed\xa0\x80 surrogate", "line 3: the text is not valid UTF-8"},
        {"cut short \xe2\x82", "line 1: the text is not valid UTF-8"},
        {"\x80 stray continuation", "line 1: the text is not valid UTF-8"},
        {"beyond \xf4\x90\x80\x80", "line 1: the text is not valid UTF-8"},
    };
    for (const auto& [text, message] : cases) {
        auto script = read_fountain(text);
        ASSERT_FALSE(script) << text;
        EXPECT_EQ(script.error(), message);
    }
}

// A script that uses every construct, the ambiguous spots included.
const char* const rich_script = R"(Title: _The **Long** Night_
Credit: Written by
Author: A. Writer
Draft date: 1 May
Contact:
    1 Example Road
    Nowhere

# Act One

= Two strangers, one car.

INT. GARAGE - NIGHT #1#

A car. *Dust.* **Silence.** _***Everything.***_ Prices \*not\* stars, snake\_case, back\\slash.
    An indented line.

!INT. NOT A HEADING, JUST SHOUTING

!BOB
(still action)

MARY (V.O.)
(whispering)
Are you *there*?
  
Say something.

BOB ^
[[he lies]] I'm **not** here.

WONKA
~Come with me
~and you'll see

> THE END? <

CUT TO:

> FADE OUT.

.CLOSE ON THE KEYS

===

/* The scene we cut.

INT. LOST - DAY
*/

~A song for nobody
)";

TEST(Fountain, RoundTripKeepsTheDocument) {
    // The writer's output must read back to the same blocks and title, and writing that second
    // reading must give the same text again.
    auto first = read_fountain(rich_script);
    ASSERT_TRUE(first);
    const std::string written = write_fountain(first.value());
    auto second = read_fountain(written);
    ASSERT_TRUE(second) << written;
    EXPECT_EQ(describe(second.value().document.blocks), describe(first.value().document.blocks)) << written;
    EXPECT_EQ(describe(second.value().title), describe(first.value().title));
    EXPECT_EQ(write_fountain(second.value()), written);
    // The fixture reads as it was meant to, so the round trip covers every construct.
    std::vector<std::string> types;
    for (const auto& b : first.value().document.blocks) types.push_back(b.type);
    const std::vector<std::string> expected = {
        "heading", "paragraph", "sceneHeading", "action", "action", "action", "character", "parenthetical",
        "dialogue", "character", "dialogue", "character", "dialogue", "action", "transition", "transition",
        "sceneHeading", "horizontalRule", "action", "action"};
    EXPECT_EQ(types, expected);
}

// Inputs on which a written script once read back differently.
TEST(Fountain, RoundTripOfOddMarkup) {
    // Only blocks are compared for these inputs. The second input holds a NUL byte, so it is built
    // with the constructor that takes a length (7); a plain C string would stop at the NUL.
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"a pair with nothing between its markers", "_*_*"},
        {"an underline ending on a space", std::string("_\0 *_o*", 7)},
        {"italics inside brackets that became a note", "[[]*]*"},
        {"a slash before a marker opened boneyard", "\\/**/**"},
        {"an empty lyric line between two speeches", "B\n]\n~\n>"},
        {"a line of spaces in boneyard the writer did not see as such", "/\\**/*\n \n*/"},
        {"marks crossing: italic ends inside bold", "***a* b**"},
        {"boneyard opened inside a note that italics broke up", "BOB\n[[*a* /* b\n\nc]]\n (d) /* e */"},
        {"a blank line in boneyard stopped the note around it", "BOB\n[[a /* b\n\nc]]\n (d) /* e */"},
        {"two notes side by side, the second in italics", "[[]]*[[]]*"},
        {"a blank line in boneyard stopped a note in a section heading", "#[[/*\n\n]]\n*/"},
        {"a note the cue needs stopped, the parenthetical whole", "D[[/*\n\n]]\n*/\n([[/*\n  \n]][[\n*/\n]]"},
        {"one block with a note of each reading", "D\n([[/*\n  \n]][[\n*/\n]][[/*\n\n]]\n*/"},
        {"two openers of one note, stopped together", "O[[[/*\n\n]]\n*/\n[[/*\n  \n]]\n[[*/\n ]]"},
        {"notes kept after a stopped one", "D[[/*\n\n]]\n*/\n([[/*\n  \n]][[\n/*\n  \n]][[\n*/\n]]"},
        {"a long run of openers before a stopped note", "D[[/*\n  \n]][[\n*/\n]](" + std::string(70, '[') + "/*\n\n]]\n*/\n/"},
    };
    for (const auto& [fault, text] : cases) {
        auto first = read_fountain(text);
        ASSERT_TRUE(first) << fault;
        auto second = read_fountain(write_fountain(first.value()));
        ASSERT_TRUE(second) << fault;
        EXPECT_EQ(describe(second.value().document.blocks), describe(first.value().document.blocks)) << fault;
    }
}

// Makes a block of one type and text, with every other field at its default.
script_block block(const char* type, std::string text) {
    script_block b;
    b.type = type;
    b.text = std::move(text);
    return b;
}

// Documents made in the editor: text that would read as markup must be written so that it does not.
TEST(Fountain, WriterEscapesWhatWouldReadAsMarkup) {
    interchange_script script;
    auto& blocks = script.document.blocks;
    blocks.push_back(block("action", "Title: not a title page"));
    blocks.push_back(block("sceneHeading", "THE MOON"));           // no prefix: forced
    blocks.push_back(block("sceneHeading", ".5 SECONDS LATER"));   // starts with a dot
    blocks.push_back(block("sceneHeading", "INT. ROOM #12#"));     // looks like a scene number
    blocks.back().scene_number = "7B";
    blocks.push_back(block("action", "INT. LOOKS LIKE A HEADING"));
    // A capitalised line directly above text would read as a cue with dialogue.
    blocks.push_back(block("action", "BOB\nlooks like a cue"));
    // Alone on its line, this would read as a transition.
    blocks.push_back(block("action", "CUT TO:"));
    blocks.push_back(block("action", "!bang\n@at\n# hash"));
    blocks.push_back(block("action", "= not a synopsis"));
    blocks.push_back(block("action", "===="));
    blocks.push_back(block("action", "> arrows <"));
    blocks.push_back(block("action", "~not sung"));
    blocks.push_back(block("action", "stars * and _under_ and \\ and [[open and /* open"));
    // An empty line inside a block would split it into two blocks when read.
    blocks.push_back(block("action", "line one\n\nafter an empty line"));
    blocks.push_back(block("character", "McCLANE"));                // lower case: forced
    blocks.push_back(block("dialogue", "(not a parenthetical)\n~not sung"));
    blocks.push_back(block("character", "ALONE"));                  // no speech: forced
    // A trailing caret marks a dual cue when read, so here it has to stay text.
    blocks.push_back(block("character", "CARET^"));
    blocks.push_back(block("dialogue", "Hi."));
    blocks.push_back(block("transition", "FADE OUT <"));
    blocks.push_back(block("transition", "DISSOLVE TO:"));
    blocks.push_back(block("heading", "Act Two"));
    blocks.back().level = 2;
    auto styled = block("action", "bold then italic then both, under");
    styled.styles = {{0, 4, text_style::bold}, {10, 16, text_style::italic}, {22, 26, text_style::bold | text_style::italic},
                     {28, 33, text_style::underline}};
    // end() - 3 inserts the styled action before the "FADE OUT <" transition, right after "Hi.".
    // Its runs are "bold" [0,4), "italic" [10,16), "both" [22,26) and "under" [28,33).
    blocks.insert(blocks.end() - 3, styled);

    const std::string written = write_fountain(script);
    auto back = read_fountain(written);
    ASSERT_TRUE(back) << written;
    // Comparing with the built blocks checks that each one, including its scene number, flags and
    // styles, comes back exactly.
    EXPECT_EQ(describe(back.value().document.blocks), describe(blocks)) << written;
    // The first block starts with "Title:", yet no title page may appear.
    EXPECT_EQ(describe(back.value().title), describe(title_page{}));
}

TEST(Fountain, WriterMapsOtherBlocksAndTheTitlePage) {
    interchange_script script;
    script.title.title = "One\nTwo";
    script.title.author = "Me";
    script.title.notes = "Keep *this*";
    auto item = block("paragraph", "first point");
    item.marker = "1. ";
    item.indent = 2;
    script.document.blocks = {item, block("shot", "CLOSE ON HANDS"), block("horizontalRule", ""), block("action", "")};
    const std::string written = write_fountain(script);
    // The exact text shows the mapping. Indent and marker become leading text, and the shot
    // becomes a plain line. The rule without page_break and the empty action write nothing. The
    // stars in the notes are escaped so that they are not read as italic.
    EXPECT_EQ(written, "Title:\n    One\n    Two\nAuthor: Me\nNotes: Keep \\*this\\*\n\n  1. first point\n\nCLOSE ON HANDS\n");
    auto back = read_fountain(written);
    ASSERT_TRUE(back);
    EXPECT_EQ(describe(back.value().title), describe(script.title));
}

// About 120 pages: scenes of action and exchanges, in a fixed rhythm so the counts are known.
std::string long_script(std::map<std::string, size_t>& counts) {
    const char* places[] = {"KITCHEN", "POLICE STATION", "ROOFTOP", "CAR", "DINER", "WAREHOUSE"};
    const char* names[] = {"JOHN", "MARIA", "DETECTIVE HALE", "OLD MAN"};
    std::string out = "Title: The Long Test\nAuthor: Nobody\n\n";
    for (int scene = 0; scene < 156; ++scene) {
        out += (scene % 2 ? "EXT. " : "INT. ") + std::string(places[scene % 6]) + " - NIGHT #" + std::to_string(scene + 1) + "#\n\n";
        ++counts["sceneHeading"];
        out += "Rain on the window. The *light* flickers and a door opens somewhere below, slowly, "
               "as if whoever stands behind it has all the time in the world.\n\n";
        ++counts["action"];
        for (int line = 0; line < 7; ++line) {
            out += std::string(names[(scene + line) % 4]) + (line == 3 ? " (V.O.)" : "") + "\n";
            ++counts["character"];
            if (line % 3 == 1) {
                out += "(quietly)\n";
                ++counts["parenthetical"];
            }
            // Two lines of dialogue ending in a blank line make one dialogue block with a bold
            // run.
            out += "I remember the cold, and the empty street, and you **never** said a word.\nNot one.\n\n";
            ++counts["dialogue"];
            if (line == 4) {
                out += "She turns away.\n\n";
                ++counts["action"];
            }
        }
        if (scene % 4 == 3) {
            out += "CUT TO:\n\n";
            ++counts["transition"];
        }
    }
    return out;
}

TEST(Fountain, ReadsALongScript) {
    std::map<std::string, size_t> expected;
    const std::string text = long_script(expected);
    auto script = read_fountain(text);
    ASSERT_TRUE(script);
    std::map<std::string, size_t> counts;
    for (const auto& b : script.value().document.blocks) ++counts[b.type];
    EXPECT_EQ(counts, expected);
    size_t total = 0;
    for (const auto& [type, n] : counts) total += n;
    // The floor shows the generator produced a script of the intended length, not just matching
    // counts.
    EXPECT_GT(total, 2900u);
    auto again = read_fountain(write_fountain(script.value()));
    ASSERT_TRUE(again);
    // The blocks are compared with their own equality, not through describe, so fields describe
    // leaves out must match as well.
    EXPECT_TRUE(again.value().document.blocks == script.value().document.blocks);
}

// Inputs made to hurt: each must read (or fail cleanly) and write back, without crashing or taking
// time that grows faster than the input.
TEST(Fountain, HostileInputsNeitherCrashNorHang) {
    // Reserves the final size so that building multi-megabyte inputs does not reallocate
    // repeatedly.
    auto repeat = [](const std::string& unit, size_t n) {
        std::string out;
        out.reserve(unit.size() * n);
        for (size_t k = 0; k < n; ++k) out += unit;
        return out;
    };
    struct hostile {
        const char* name;
        std::string text;
        size_t blocks;  // expected block count
    };
    const std::vector<hostile> cases = {
        {"unterminated notes", repeat("[[ note\n", 20000), 1},
        {"unterminated boneyard", repeat("/* cut\n\n", 20000), 20000},
        {"10 MB single line", repeat("All work and no play makes a dull script. ", 250000), 1},
        {"1 MB line of markup", repeat("He waits *and_ [[ /* ", 50000), 1},
        {"nested-looking brackets", repeat("[[", 100000) + repeat("]]", 100000), 1},
        {"open brackets only", repeat("[", 200000), 1},
        {"delimiter runs", repeat("*_**__***", 100000), 1},
        {"NUL bytes", std::string("INT. A\0B - DAY\n\nBOB\n\0\0\n", 22), 3},
        {"many blank lines", repeat("\n", 1000000) + "x", 1},
        {"many cues", repeat("BOB\n(", 100000), 100001},
        {"deep section marks", repeat("#", 100000), 1},
    };
    for (const auto& c : cases) {
        auto script = read_fountain(c.text);
        ASSERT_TRUE(script) << c.name;
        EXPECT_EQ(script.value().document.blocks.size(), c.blocks) << c.name;
        const std::string written = write_fountain(script.value());
        // 2u << 20 is 2,097,152 bytes; only output above that skips the second read.
        if (written.size() > (2u << 20)) continue;  // the big line was read back once already, by the writer
        auto back = read_fountain(written);
        ASSERT_TRUE(back) << c.name;
        EXPECT_EQ(back.value().document.blocks.size(), c.blocks) << c.name;
    }
    auto bad = read_fountain(repeat("fine\n", 1000) + "\xc3\x28");
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error(), "line 1001: the text is not valid UTF-8");
}

}  // namespace
