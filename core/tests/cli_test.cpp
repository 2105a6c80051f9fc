// reelquill-export run as a user would run it.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <filesystem>

#include "interchange/fountain.hpp"
#include "layout/standard_text.hpp"
#include "plain_text_export.hpp"
#include "poppler.hpp"
#include "project_archive.hpp"
#include "temp_folder.hpp"
#include "test_data.hpp"

namespace {

namespace fs = std::filesystem;

struct outcome {
    int status;
    std::string output;  // standard output and error
};

// Runs the export tool through the shell with the given argument text pasted in unchanged, so any
// path holding spaces must already be quoted. It returns the exit code together with everything
// the tool printed.
outcome run_tool(const std::string& arguments) {
    std::string out;
    // The trailing 2>&1 sends standard error into the same pipe, so error messages and normal
    // output arrive as one string, in the order the tool wrote them.
    FILE* pipe = ::popen((std::string(REELQUILL_EXPORT_TOOL) + " " + arguments + " 2>&1").c_str(), "r");
    char buffer[4096];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, got);
    int status = ::pclose(pipe);
    // A process ended by a signal reports -1. No test expects -1, so a crash always fails the
    // status check instead of passing as some exit code.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

// Builds a version-2 project record around the shared sample script, with one character and one
// prop. The character's photo data is not a decodable picture, which is why the first test expects
// exactly one "Failed to add image" line.
std::string project_json() {
    return R"({"version":2,"metadata":{"title":"Film","author":"Ann"},"scriptContent":)" +
           test_data("sample_script.json") +
           R"(,"characters":[{"name":"John","photoDataUrl":"data:image/png;base64,AAAA","description":"Tall."}],"props":[{"name":"Cup"}]})";
}

TEST(ExportTool, WritesBothExportsFromAnArchive) {
    temp_folder dir;
    // The archive is built in-process from the same JSON, so the tool reads a real archive rather
    // than plain JSON.
    auto archive = rq::core::write_project_archive(project_json(), 0);
    ASSERT_TRUE(archive);
    temp_folder::put(dir.file("film.reelquill"), archive.value());
    const auto q = poppler::quote;
    // Every section flag is on, and both a PDF and a text file are asked for in one run. The page
    // count further down depends on the three extra sections being present.
    auto result = run_tool(q(dir.file("film.reelquill")) + " --title-page --characters --props --pdf " +
                           q(dir.file("film.pdf")) + " --txt " + q(dir.file("film.txt")));
    EXPECT_EQ(result.status, 0);
    // The broken picture is reported; the export still succeeds.
    EXPECT_EQ(result.output, "reelquill-export: Failed to add image: not a JPEG, PNG or WebP picture\n");
    // The plain-text export must match the stored reference byte for byte, so the title page,
    // character and prop flags add nothing to the text file.
    EXPECT_EQ(temp_folder::contents(dir.file("film.txt")), test_data("sample_script.txt"));
    EXPECT_EQ(poppler::info(dir.file("film.pdf"), "Pages"), "4");  // title, script, characters, props
    EXPECT_EQ(poppler::info(dir.file("film.pdf"), "Title"), "Film");

    // The same archive is exported again with the script left out and no section flags. The PDF
    // must still come out as one page, not as an error or an empty file.
    auto script_less = run_tool(q(dir.file("film.reelquill")) + " --no-script --pdf " + q(dir.file("empty.pdf")));
    EXPECT_EQ(script_less.status, 0) << script_less.output;
    EXPECT_EQ(poppler::info(dir.file("empty.pdf"), "Pages"), "1");
}

// Plain JSON whose script is markup under "content" must still export. The tool has to tell it
// apart from an archive by its contents.
TEST(ExportTool, ReadsOlderPlainJsonFiles) {
    temp_folder dir;
    temp_folder::put(dir.file("old.reelquill"),
                     R"({"content":"<div class=\"character\">JOHN</div><div class=\"dialogue\">Hi.</div>)"
                     R"(<ol><li><p>She grabs the key.</p></li></ol>"})");
    auto result = run_tool(poppler::quote(dir.file("old.reelquill")) + " --txt " + poppler::quote(dir.file("old.txt")) +
                           " --pdf " + poppler::quote(dir.file("old.pdf")));
    EXPECT_EQ(result.status, 0) << result.output;
    // Shows how the markup becomes text. The cue and the dialogue get different indents, the list
    // item gains its number "1.", and a dashed rule and a credit line close the file.
    EXPECT_EQ(temp_folder::contents(dir.file("old.txt")),
              "          JOHN\n\n       Hi.\n\n1. She grabs the key.\n\n----------------------------------------\n"
              "Created with ReelQuill\n");
    // The "-" makes pdftotext write to standard output, so the numbered list item is checked
    // inside the PDF as well.
    EXPECT_NE(poppler::run("pdftotext " + poppler::quote(dir.file("old.pdf")) + " -").find("1. She grabs the key."),
              std::string::npos);
}

// Usage mistakes exit with 2 and file problems exit with 1. Only the first output line is
// compared, so anything printed after it does not matter.
TEST(ExportTool, BadInputIsRefusedWithAClearMessage) {
    temp_folder dir;
    temp_folder::put(dir.file("notes.txt"), "just words");
    auto archive = rq::core::write_project_archive(project_json(), 0);
    // Keeping only the first 40 bytes of a valid archive gives a file that the reader rejects as
    // "not a zip archive".
    temp_folder::put(dir.file("cut.reelquill"), archive.value().substr(0, 40));
    // Every refused case that names an output file points at this file. The check after the loop
    // proves that none of them opened it for writing.
    temp_folder::put(dir.file("old.txt"), "keep me");
    temp_folder::put(dir.file("film.reelquill"), archive.value());
    const std::string missing = dir.file("missing.reelquill");
    struct {
        std::string arguments;
        int status;
        std::string message;  // the first line of the output
    } cases[] = {
        {"", 2, "reelquill-export: no input file given"},
        {"a.reelquill", 2,
         "reelquill-export: nothing to do: give --pdf, --txt, --fountain, --fdx or --project with an output file"},
        {"a.fountain --fdx", 2, "reelquill-export: --fdx needs an output file"},
        {"a.reelquill --pdf", 2, "reelquill-export: --pdf needs an output file"},
        {"a.reelquill --colour --pdf x.pdf", 2, "reelquill-export: unknown option '--colour'"},
        {"a.reelquill b.fountain --pdf x.pdf", 2, "reelquill-export: more than one input file given"},
        {"a.reelquill --layout sideways --txt x.txt", 2,
         "reelquill-export: --layout must be standard or classic, not 'sideways'"},
        {"a.reelquill --txt x.txt --layout", 2, "reelquill-export: --layout needs standard or classic"},
        {"a.reelquill --paper b5 --txt x.txt", 2, "reelquill-export: --paper must be letter or a4, not 'b5'"},
        {"a.reelquill --heading-spacing 3 --txt x.txt", 2, "reelquill-export: --heading-spacing must be 1 or 2, not '3'"},
        {dir.file("film.reelquill") + " --layout classic --paper a4 --txt " + dir.file("old.txt"), 2,
         "reelquill-export: --paper, --scene-numbers, --heading-spacing and --credit-footer go with the standard layout"},
        {dir.file("film.reelquill") + " --scene-numbers --txt " + dir.file("old.txt"), 2,
         "reelquill-export: --paper, --scene-numbers, --heading-spacing and --credit-footer go with the standard layout"},
        {dir.file("film.reelquill") + " --credit-footer --txt " + dir.file("old.txt"), 2,
         "reelquill-export: --paper, --scene-numbers, --heading-spacing and --credit-footer go with the standard layout"},
        {missing + " --pdf x.pdf", 1, "reelquill-export: cannot open '" + missing + "': no such file or directory"},
        {dir.file("notes.txt") + " --txt " + dir.file("old.txt"), 1,
         "reelquill-export: cannot read '" + dir.file("notes.txt") + "': the file is neither a ReelQuill project archive nor JSON text"},
        {dir.file("cut.reelquill") + " --txt " + dir.file("old.txt"), 1,
         "reelquill-export: cannot read '" + dir.file("cut.reelquill") + "': damaged archive: not a zip archive"},
    };
    // Each case runs the tool separately. The argument text is printed with any failure so the
    // failing row can be found.
    for (const auto& c : cases) {
        auto result = run_tool(c.arguments);
        EXPECT_EQ(result.status, c.status) << c.arguments;
        // find returns npos when there is no newline, and substr then keeps the whole output. A
        // one-line message with no newline still compares correctly.
        EXPECT_EQ(result.output.substr(0, result.output.find('\n')), c.message) << c.arguments;
    }
    EXPECT_EQ(temp_folder::contents(dir.file("old.txt")), "keep me");  // refused input never touches the output

    // The input is valid, but the output's parent folder does not exist. The write fails with
    // status 1, and the whole output must be exactly that one line.
    auto unwritable = run_tool(dir.file("film.reelquill") + " --txt " + dir.file("no/such/folder.txt"));
    EXPECT_EQ(unwritable.status, 1);
    EXPECT_EQ(unwritable.output,
              "reelquill-export: cannot write '" + dir.file("no/such/folder.txt") + "': no such file or directory\n");
}

// The layout and paper come from the project's metadata unless the command line overrides them.
// Expected standard text is built in-process from the same script.
TEST(ExportTool, TextInTheLayoutTheProjectOrTheCommandLineChooses) {
    temp_folder dir;
    std::string json = project_json();
    // Replaces the 14 characters of "author":"Ann" (8 for the quoted key, 1 for the colon, 5 for
    // the quoted value) with the same pair plus three page settings. The settings thus land inside
    // the metadata object.
    json.replace(json.find(R"("author":"Ann")"), 14,
                 R"("author":"Ann","pageLayout":"standard","paperSize":"a4","sceneNumbers":true)");
    temp_folder::put(dir.file("standard.reelquill"), rq::core::write_project_archive(json, 0).value());
    temp_folder::put(dir.file("classic.reelquill"), rq::core::write_project_archive(project_json(), 0).value());
    // The script is parsed separately so the expected standard-layout text can be produced in the
    // test. Only the classic layout has a stored reference file.
    const auto script = rq::core::parse_script_document(test_data("sample_script.json")).value();
    auto standard = [&](rq::core::standard_options options) {
        return rq::core::standard_plain_text(rq::core::lay_out_standard(script, options));
    };
    const auto q = poppler::quote;
    struct {
        std::string arguments;
        std::string text;
    } cases[] = {
        {q(dir.file("standard.reelquill")), standard({.paper = rq::core::paper_size::a4, .scene_numbers = true})},
        {q(dir.file("standard.reelquill")) + " --layout classic", test_data("sample_script.txt")},
        {q(dir.file("classic.reelquill")), test_data("sample_script.txt")},
        {q(dir.file("classic.reelquill")) + " --layout standard --paper letter --scene-numbers",
         standard({.scene_numbers = true})},
    };
    for (const auto& c : cases) {
        auto result = run_tool(c.arguments + " --txt " + q(dir.file("out.txt")));
        EXPECT_EQ(result.status, 0) << c.arguments << ": " << result.output;
        EXPECT_EQ(temp_folder::contents(dir.file("out.txt")), c.text) << c.arguments;
    }
    // Guards the table above. If scene numbers changed nothing, the rows that rely on them would
    // prove nothing.
    EXPECT_NE(standard({.scene_numbers = true}), standard({}));
    // The PDF in the project's layout and paper.
    auto pdf = run_tool(q(dir.file("standard.reelquill")) + " --title-page --pdf " + q(dir.file("out.pdf")));
    EXPECT_EQ(pdf.status, 0) << pdf.output;
    // An A4 page measures 595.276 by 841.89 points, so the paper size in the project metadata
    // reached the PDF as well as the text.
    EXPECT_EQ(poppler::info(dir.file("out.pdf"), "Page size"), "595.276 x 841.89 pts (A4)");
    EXPECT_EQ(poppler::info(dir.file("out.pdf"), "Pages"), "2");
    // The standard layout sets a character cue far to the right, much deeper than the classic
    // indent seen in the plain-JSON test.
    EXPECT_NE(standard({}).find("                                     JOHN\n"), std::string::npos);
}

// A short script with a title page, a heading, action and a speech.
const char* lighthouse_fountain =
    "Title: The Lighthouse\n"
    "Credit: Written by\n"
    "Author: Mara Quinn\n"
    "Draft date: 1 May 2026\n"
    "\n"
    "INT. LIGHTHOUSE - NIGHT\n"
    "\n"
    "Waves break on the rocks below.\n"
    "\n"
    "KEEPER\n"
    "The lamp is out.\n";

// Plain substring test, used where the exact output is not fixed.
bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// One Fountain input is written in all five output formats in one run. Each result is checked
// against in-process output or by reading it back.
TEST(ExportTool, FountainInEveryFormatOut) {
    temp_folder dir;
    temp_folder::put(dir.file("Lighthouse.fountain"), lighthouse_fountain);
    const auto q = poppler::quote;
    auto result = run_tool(q(dir.file("Lighthouse.fountain")) + " --fountain " + q(dir.file("out.fountain")) +
                           " --fdx " + q(dir.file("out.fdx")) + " --project " + q(dir.file("out.reelquill")) +
                           " --txt " + q(dir.file("out.txt")) + " --title-page --pdf " + q(dir.file("out.pdf")));
    ASSERT_EQ(result.status, 0) << result.output;
    // A clean run prints nothing at all, not even progress lines.
    EXPECT_EQ(result.output, "");

    // The expected Fountain and text are built from the same source in-process, so the tool must
    // match the library's own output exactly.
    const auto read = rq::core::read_fountain(lighthouse_fountain);
    ASSERT_TRUE(read) << read.error();
    const std::string fountain = temp_folder::contents(dir.file("out.fountain"));
    EXPECT_EQ(fountain, rq::core::write_fountain(read.value()));
    EXPECT_EQ(temp_folder::contents(dir.file("out.txt")), rq::core::plain_text_export(read.value().document));
    const std::string fdx = temp_folder::contents(dir.file("out.fdx"));
    EXPECT_TRUE(contains(fdx, "INT. LIGHTHOUSE - NIGHT")) << fdx;
    EXPECT_TRUE(contains(fdx, "The lamp is out.")) << fdx;
    const std::string pdf_text = poppler::run("pdftotext " + q(dir.file("out.pdf")) + " -");
    // Either case of the title is accepted, because the title page may print it in capitals.
    EXPECT_TRUE(contains(pdf_text, "THE LIGHTHOUSE") || contains(pdf_text, "The Lighthouse")) << pdf_text;
    EXPECT_TRUE(contains(pdf_text, "The lamp is out.")) << pdf_text;
    // The PDF's document title comes from the Fountain Title key.
    EXPECT_EQ(poppler::info(dir.file("out.pdf"), "Title"), "The Lighthouse");

    // The project is a new project's record with the title page in its metadata.
    auto project = rq::core::read_project_archive(temp_folder::contents(dir.file("out.reelquill")));
    ASSERT_TRUE(project) << project.error();
    const std::string& json = project.value();
    // The new project record starts with version 2, the title from the title page, and an empty
    // genre. It ends with empty timeline and documents lists.
    EXPECT_TRUE(json.starts_with(R"({"version":2,"metadata":{"title":"The Lighthouse","genre":"")")) << json;
    EXPECT_TRUE(contains(json, R"("credit":"Written by","author":"Mara Quinn","draftDate":"1 May 2026")")) << json;
    EXPECT_TRUE(json.ends_with(R"("timeline":[],"documents":[]})")) << json;

    // What the FDX and the project hold comes back out as the same Fountain.
    for (const char* in : {"out.fdx", "out.reelquill"}) {
        auto again = run_tool(q(dir.file(in)) + " --fountain " + q(dir.file("again.fountain")));
        EXPECT_EQ(again.status, 0) << in << ": " << again.output;
        EXPECT_EQ(temp_folder::contents(dir.file("again.fountain")), fountain) << in;
    }
    // A project given to --project is copied as it is, not remade from its script.
    auto copy = run_tool(q(dir.file("out.reelquill")) + " --project " + q(dir.file("copy.reelquill")));
    EXPECT_EQ(copy.status, 0) << copy.output;
    auto copied = rq::core::read_project_archive(temp_folder::contents(dir.file("copy.reelquill")));
    ASSERT_TRUE(copied) << copied.error();
    EXPECT_EQ(copied.value(), json);
}

// With no Title key, the project title comes from the file name. The extension is dropped even in
// capitals, and the space is kept: "Night Shift.FOUNTAIN" becomes "Night Shift".
TEST(ExportTool, ScriptWithoutATitlePageMakesAProjectNamedAfterItsFile) {
    temp_folder dir;
    temp_folder::put(dir.file("Night Shift.FOUNTAIN"), "EXT. ROAD - DAY\n\nA car passes.\n");
    auto result = run_tool(poppler::quote(dir.file("Night Shift.FOUNTAIN")) + " --project " +
                           poppler::quote(dir.file("night.reelquill")));
    ASSERT_EQ(result.status, 0) << result.output;
    auto project = rq::core::read_project_archive(temp_folder::contents(dir.file("night.reelquill")));
    ASSERT_TRUE(project) << project.error();
    EXPECT_TRUE(project.value().starts_with(R"({"version":2,"metadata":{"title":"Night Shift","genre":"")"))
        << project.value();
    // No title page means the metadata closes with a null poster, followed directly by the script
    // object.
    EXPECT_TRUE(contains(project.value(), R"("poster":null},"scriptContent":{)")) << project.value();
}

// Parse failures name the file and the line of the fault, then the cause.
TEST(ExportTool, UnreadableScriptsNameTheFileAndTheLine) {
    temp_folder dir;
    temp_folder::put(dir.file("bad.fdx"),
                     "<?xml version=\"1.0\"?>\n<FinalDraft DocumentType=\"Script\">\n<Content>\n</Paragraph>\n");
    temp_folder::put(dir.file("bad.fountain"), "INT. HALL - DAY\n\nShe says \xff\xfe.\n");
    temp_folder::put(dir.file("keep.fountain"), "keep me");
    const std::string missing = dir.file("missing.fdx");
    struct {
        std::string input;
        std::string message;  // how the first line of the output begins
    } cases[] = {
        {dir.file("bad.fdx"), "reelquill-export: cannot read '" + dir.file("bad.fdx") + "': line 4: "},
        {dir.file("bad.fountain"), "reelquill-export: cannot read '" + dir.file("bad.fountain") + "': line 3: "},
        {missing, "reelquill-export: cannot open '" + missing + "': no such file or directory"},
    };
    for (const auto& c : cases) {
        auto result = run_tool(poppler::quote(c.input) + " --fountain " + poppler::quote(dir.file("keep.fountain")));
        EXPECT_EQ(result.status, 1) << c.input;
        EXPECT_TRUE(result.output.starts_with(c.message)) << c.input << ": " << result.output;
        // The newline must come after the expected prefix, so some cause text follows "line N: ".
        // Output with no newline also passes, because npos is larger than any length.
        if (c.message.ends_with(": "))
            EXPECT_GT(result.output.find('\n'), c.message.size()) << "no cause after the line: " << result.output;
    }
    // All three runs name keep.fountain as their output, and a failed read must leave it
    // untouched.
    EXPECT_EQ(temp_folder::contents(dir.file("keep.fountain")), "keep me");
}

// The scenes report is written as CSV and as PDF. The CSV is checked by having Python's csv module
// parse it back into JSON.
TEST(ExportTool, ReportsAsCsvThatPythonReadsAndAsPdf) {
    temp_folder dir;
    // Scene one has a comma in its location, a synopsis line with quotes and a comma, a voice-over
    // extension, and a parenthetical. Each tests one part of the CSV quoting or the cast
    // extraction.
    temp_folder::put(dir.file("diner.fountain"),
                     "Title: Diner\n\n"
                     "INT. DINER, BACK ROOM - NIGHT\n\n"
                     "= Anna meets \"the man\", at last.\n\n"
                     "ANNA (V.O.)\nHello, there.\n\n"
                     "BOB\n(quietly)\nHi.\n\n"
                     "EXT. ROAD - DAY\n\n"
                     "ANNA\nBye.\n");
    const auto q = poppler::quote;
    auto result = run_tool(q(dir.file("diner.fountain")) + " --report scenes --csv " + q(dir.file("scenes.csv")));
    ASSERT_EQ(result.status, 0) << result.output;
    const std::string csv = temp_folder::contents(dir.file("scenes.csv"));
    // Rows end in CRLF, and the header lists the nine columns in this order.
    EXPECT_TRUE(csv.starts_with("Scene,Page,Length,I/E,Location,Time,D/N,Cast,Synopsis\r\n")) << csv;
    // Python's csv module reads the same fields back, quotes, commas and all.
    const std::string read = poppler::run(
        "python3 -c 'import csv, json, sys; "
        "print(json.dumps(list(csv.reader(open(sys.argv[1], newline=\"\", encoding=\"utf-8\", errors=\"strict\")))))' " +
        q(dir.file("scenes.csv")));
    // Traced from the script: NIGHT gives D/N "N" and DAY gives "D". "ANNA (V.O.)" joins the cast
    // as ANNA. The "= " line becomes the synopsis, and scene two has none. The lengths are 2/8 and
    // 1/8.
    EXPECT_EQ(read,
              R"([["Scene", "Page", "Length", "I/E", "Location", "Time", "D/N", "Cast", "Synopsis"], )"
              R"(["1", "1", "2/8", "INT", "DINER, BACK ROOM", "NIGHT", "N", "ANNA, BOB", "Anna meets \"the man\", at last."], )"
              R"(["2", "1", "1/8", "EXT", "ROAD", "DAY", "D", "ANNA", ""]])"
              "\n");
    result = run_tool(q(dir.file("diner.fountain")) + " --report scenes --pdf " + q(dir.file("scenes.pdf")));
    ASSERT_EQ(result.status, 0) << result.output;
    EXPECT_EQ(poppler::info(dir.file("scenes.pdf"), "Pages"), "1");
    EXPECT_TRUE(contains(poppler::run("pdftotext " + q(dir.file("scenes.pdf")) + " -"), "DINER, BACK ROOM"));

    // Report misuse is a usage error with status 2. Only part of each message is matched, since
    // the "reelquill-export: " prefix comes first.
    struct {
        std::string arguments;
        std::string message;
    } refused[] = {
        {" --report budget --csv x.csv", "--report must be scenes, cast, characters, props, locations or dood"},
        {" --report cast", "nothing to do: give --report with --pdf or --csv"},
        {" --report cast --txt x.txt", "--report goes with --pdf and --csv only"},
        {" --csv x.csv", "--csv goes with --report"},
    };
    for (const auto& c : refused) {
        auto refusal = run_tool(q(dir.file("diner.fountain")) + c.arguments);
        EXPECT_EQ(refusal.status, 2) << c.arguments;
        EXPECT_TRUE(contains(refusal.output, c.message)) << refusal.output;
    }
}

TEST(ExportTool, RefusesWhatTheApplicationRefusesWithItsMessage) {
    // REELQUILL_TEST_DATA points at the shared test-data folder. This file declares version 3.
    const std::string file = std::string(REELQUILL_TEST_DATA) + "/project-files/version-three.json";
    temp_folder dir;
    auto refused = run_tool(poppler::quote(file) + " --txt " + poppler::quote(dir.file("out.txt")));
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.output, "reelquill-export: cannot read '" + file +
                                  "': the file is not a ReelQuill project this version can open (version 3)\n");
    // A refused input must not leave even an empty output file behind.
    EXPECT_FALSE(fs::exists(dir.file("out.txt")));
}

// The file size limit makes the write fail partway. The tool must report it as an ordinary write
// error with status 1 and remove its temporary file.
TEST(ExportTool, AFileSizeLimitIsAWriteErrorThatLeavesNoTemporaryFiles) {
    // Run under a real limit in a shell of its own: the tool itself must not die of SIGXFSZ.
    temp_folder dir;
    temp_folder::put(dir.file("film.reelquill"), rq::core::write_project_archive(project_json(), 0).value());
    // Its name is the output name after a dot plus a six-character suffix. The listing at the end
    // shows that the tool deletes it.
    temp_folder::put(dir.file(".film.pdf.Ab3xYz"), "left by an export that was killed");
    // The same pattern with a five-character suffix is not the tool's, so it must survive.
    temp_folder::put(dir.file(".film.pdf.Ab3xY"), "not one of ours");
    const auto q = poppler::quote;
    // The limit applies only inside this shell. exec replaces the shell with the tool, so the
    // status read back is the tool's own.
    const std::string command = "ulimit -f 2; exec " + std::string(REELQUILL_EXPORT_TOOL) + " " +
                                q(dir.file("film.reelquill")) + " --pdf " + q(dir.file("film.pdf"));
    FILE* pipe = ::popen(("sh -c \"" + command + "\" 2>&1").c_str(), "r");
    std::string output;
    char buffer[4096];
    for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, got);
    const int status = ::pclose(pipe);
    // If the limit killed the tool instead of failing its write, the test stops here and prints
    // the signal number.
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(output, "reelquill-export: cannot write '" + dir.file("film.pdf") + "': file too large\n");
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(dir.path)) left.push_back(entry.path().filename().string());
    std::sort(left.begin(), left.end());
    // The sorted listing must hold only the input and the file that is not the tool's. Neither
    // film.pdf nor any temporary file may remain.
    EXPECT_EQ(left, (std::vector<std::string>{".film.pdf.Ab3xY", "film.reelquill"}));
}

}  // namespace
