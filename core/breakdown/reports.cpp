/*
 * Turns a scene model and its export request into report tables: a scene list, cast by scene,
 * scenes by character, props by scene, locations, and a day-out-of-days grid. Records in the
 * request map ids to display names. A speaker and the character record it is linked to count as
 * one person, so the character and day-out-of-days reports share one list of people. make_report
 * picks the table for a report kind and adds the script's PDF title to its title, and report_csv
 * writes any table as CSV. scene_numbers_named pulls scene numbers out of free text so that
 * timeline events can be matched to scenes.
 */
#include "breakdown/reports.hpp"

#include <algorithm>
#include <cctype>
#include <unordered_map>

#include "pdf_layout.hpp"
#include "pdf_text.hpp"

namespace rq::core {

// Any name other than these six gives nullopt, so the caller can reject an unknown report kind.
std::optional<report_kind> report_kind_named(std::string_view name) {
    if (name == "scenes") return report_kind::scenes;
    if (name == "cast") return report_kind::cast;
    if (name == "characters") return report_kind::characters;
    if (name == "props") return report_kind::props;
    if (name == "locations") return report_kind::locations;
    if (name == "dood") return report_kind::dood;
    return std::nullopt;
}

namespace {

// Upper-cases code points rather than bytes, so non-ASCII names compare alike whatever case they
// were typed in.
std::string upper(std::string_view text) {
    return encode_utf8(upper_case(decode_utf8(text)));
}

std::string joined(const std::vector<std::string>& items, std::string_view separator = ", ") {
    std::string out;
    for (const auto& item : items) {
        if (!out.empty()) out += separator;
        out += item;
    }
    return out;
}

using names_by_id = std::unordered_map<std::string, std::string>;

// Records with an empty id are skipped, and an empty name shows as "Unnamed". With duplicate ids,
// emplace keeps the first record.
names_by_id names_of(const std::vector<list_entry>& records) {
    names_by_id names;
    for (const auto& record : records)
        if (!record.id.empty()) names.emplace(record.id, record.name.empty() ? "Unnamed" : record.name);
    return names;
}

// Ids with no record are dropped. The others keep their order.
std::vector<std::string> named(const std::vector<std::string>& ids, const names_by_id& names) {
    std::vector<std::string> out;
    for (const auto& id : ids)
        if (auto at = names.find(id); at != names.end()) out.push_back(at->second);
    return out;
}

// Day or night of each scene; a scene whose time says neither ("CONTINUOUS", "LATER") goes on in the one before.
std::vector<std::string> days_and_nights(const scene_model& model) {
    std::vector<std::string> out;
    std::string last;
    for (const auto& s : model.scenes) {
        std::string own(day_or_night(s.parts.time));
        if (own.empty() && s.parts.time.empty()) {
            out.push_back("");
            continue;
        }
        if (!own.empty()) last = own;
        out.push_back(own.empty() ? last : own);
    }
    return out;
}

// A character as the reports count them: a speaker and the record it is matched to are one person.
struct person {
    std::string key;  // the record id, else "cue:" and the cue name
    std::string name;
    // Indices of the person's scenes, in ascending order, each listed once.
    std::vector<size_t> scenes = {};
    int eighths = 0, cues = 0, words = 0;
};

// People keep the order in which they are first met, because `index` points into `people` by
// position. Cues and words come only from speakers. A character who is only mentioned is added
// under the record's upper-cased name, and only if that record exists.
std::vector<person> people_of(const scene_model& model, const export_request& request) {
    const names_by_id records = names_of(request.characters);
    std::vector<person> people;
    std::unordered_map<std::string, size_t> index;
    auto find = [&](const std::string& key, const std::string& name) -> person& {
        auto [at, added] = index.emplace(key, people.size());
        if (added) people.push_back({key, name});
        return people[at->second];
    };
    for (size_t s = 0; s < model.scenes.size(); ++s) {
        const scene& sc = model.scenes[s];
        auto in_scene = [&](person& p) {
            // Scenes are visited in order, so checking the last entry is enough to count each
            // scene and its eighths once per person.
            if (p.scenes.empty() || p.scenes.back() != s) {
                p.scenes.push_back(s);
                p.eighths += sc.eighths;
            }
        };
        for (const auto& cast : sc.cast) {
            person& p = find(cast.id.empty() ? "cue:" + cast.name : cast.id, cast.name);
            in_scene(p);
            p.cues += cast.cues;
            p.words += cast.words;
        }
        for (const auto& id : sc.characters)
            if (auto at = records.find(id); at != records.end()) in_scene(find(id, upper(at->second)));
    }
    return people;
}

// The first four columns shared by the per-scene reports: number, heading, page and length.
std::vector<std::string> scene_row_start(const scene& s) {
    return {s.number, s.heading, std::to_string(s.page), format_eighths(s.eighths)};
}

report_table scene_list(const scene_model& model) {
    // Each row fills these nine columns in order, with D/N taken from days_and_nights.
    report_table table{"Scene list", {"Scene", "Page", "Length", "I/E", "Location", "Time", "D/N", "Cast", "Synopsis"}};
    const auto dn = days_and_nights(model);
    for (size_t i = 0; i < model.scenes.size(); ++i) {
        const scene& s = model.scenes[i];
        std::vector<std::string> cast;
        for (const auto& c : s.cast) cast.push_back(c.name);
        table.rows.push_back({s.number, std::to_string(s.page), format_eighths(s.eighths), s.parts.place,
                              s.parts.location, s.parts.time, dn[i], joined(cast), s.synopsis});
    }
    return table;
}

report_table cast_by_scene(const scene_model& model, const export_request& request) {
    report_table table{"Cast by scene", {"Scene", "Heading", "Page", "Length", "Speaking", "Also mentioned"}};
    const names_by_id records = names_of(request.characters);
    for (const auto& s : model.scenes) {
        std::vector<std::string> speaking, mentioned;
        // A count is shown only for repeated cues, as in "JOHN (3)".
        for (const auto& c : s.cast) speaking.push_back(c.cues > 1 ? c.name + " (" + std::to_string(c.cues) + ")" : c.name);
        for (const auto& id : s.characters) {
            // Linked characters who do not speak in the scene. Ids without a record are left out.
            const bool speaks = std::any_of(s.cast.begin(), s.cast.end(), [&](const scene_cast& c) { return c.id == id; });
            if (auto at = records.find(id); !speaks && at != records.end()) mentioned.push_back(upper(at->second));
        }
        auto row = scene_row_start(s);
        row.push_back(joined(speaking));
        row.push_back(joined(mentioned));
        table.rows.push_back(std::move(row));
    }
    return table;
}

report_table scenes_by_character(const scene_model& model, const export_request& request) {
    report_table table{"Scenes by character", {"Character", "Scenes", "Pages", "Cues", "Words", "Scene numbers"}};
    auto people = people_of(model, request);
    // Most scenes first; ties in the order they first appear.
    std::stable_sort(people.begin(), people.end(),
                     [](const person& a, const person& b) { return a.scenes.size() > b.scenes.size(); });
    for (const auto& p : people) {
        std::vector<std::string> numbers;
        for (size_t s : p.scenes) numbers.push_back(model.scenes[s].number);
        table.rows.push_back({p.name, std::to_string(p.scenes.size()), format_eighths(p.eighths),
                              std::to_string(p.cues), std::to_string(p.words), joined(numbers)});
    }
    return table;
}

report_table props_by_scene(const scene_model& model, const export_request& request) {
    report_table table{"Props by scene", {"Scene", "Heading", "Page", "Length", "Props"}};
    const names_by_id props = names_of(request.props);
    for (const auto& s : model.scenes) {
        auto row = scene_row_start(s);
        row.push_back(joined(named(s.props, props)));
        table.rows.push_back(std::move(row));
    }
    return table;
}

report_table locations_by_scene(const scene_model& model, const export_request& request) {
    report_table table{"Locations",
                       {"Location", "Scenes", "Count", "INT", "EXT", "INT/EXT", "Day", "Night", "Pages"}};
    const names_by_id locations = names_of(request.locations);
    const auto dn = days_and_nights(model);
    struct place {
        std::string name;
        std::vector<std::string> scenes = {};
        int interior = 0, exterior = 0, both = 0, day = 0, night = 0, eighths = 0;
    };
    std::vector<place> places;
    std::unordered_map<std::string, size_t> index;
    for (size_t i = 0; i < model.scenes.size(); ++i) {
        const scene& s = model.scenes[i];
        // A heading linked to a record is listed under the record's name, so a renamed place stays one row.
        std::string key = s.location_id.empty() ? "text:" + s.parts.location : s.location_id;
        std::string name = s.parts.location;
        if (auto at = locations.find(s.location_id); at != locations.end()) name = upper(at->second);
        auto [slot, added] = index.emplace(key, places.size());
        // The row's name comes from the first scene in the group.
        if (added) places.push_back({name.empty() ? "(none)" : name});
        place& p = places[slot->second];
        p.scenes.push_back(s.number);
        // Each comparison adds 1 when it holds and 0 otherwise.
        p.interior += s.parts.place == "INT";
        p.exterior += s.parts.place == "EXT";
        p.both += s.parts.place == "INT/EXT";
        p.day += dn[i] == "D";
        p.night += dn[i] == "N";
        p.eighths += s.eighths;
    }
    for (const auto& p : places)
        table.rows.push_back({p.name, joined(p.scenes), std::to_string(p.scenes.size()), std::to_string(p.interior),
                              std::to_string(p.exterior), std::to_string(p.both), std::to_string(p.day),
                              std::to_string(p.night), format_eighths(p.eighths)});
    return table;
}

// Whole-word, case-sensitive match. Bytes at or above 0x80 count as word characters, so a
// multibyte UTF-8 letter next to the word blocks a match. Example: "JOHN" matches in "JOHN, MARIA"
// but not in "JOHNNY". The search moves on one byte at a time, so a later whole-word occurrence is
// still found.
bool word_in(const std::string& text, const std::string& word) {
    if (word.empty()) return false;
    auto is_word_char = [](unsigned char c) { return std::isalnum(c) || c >= 0x80; };
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
        const bool starts = at == 0 || !is_word_char(static_cast<unsigned char>(text[at - 1]));
        const size_t end = at + word.size();
        const bool ends = end == text.size() || !is_word_char(static_cast<unsigned char>(text[end]));
        if (starts && ends) return true;
    }
    return false;
}

// Each timeline event is a shooting slot; it works the characters of the scenes it names by number and
// the characters it names itself. SW starts work, WF finishes it, SWF both; H holds between work days.
report_table day_out_of_days(const scene_model& model, const export_request& request) {
    // Starts with one column. Each event adds a column, and Work and Hold are appended last.
    report_table table{"Day out of days", {"Character"}};
    const auto people = people_of(model, request);
    std::vector<std::vector<bool>> works(people.size(), std::vector<bool>(request.timeline.size(), false));
    std::unordered_map<std::string, size_t> scene_by_number;
    // Scene numbers are upper-cased to match what scene_numbers_named returns, so "12a" and "12A"
    // are the same scene.
    for (size_t s = 0; s < model.scenes.size(); ++s) scene_by_number.emplace(upper(model.scenes[s].number), s);
    for (size_t e = 0; e < request.timeline.size(); ++e) {
        const auto& event = request.timeline[e];
        table.columns.push_back(event.title.empty() ? std::to_string(e + 1) : std::to_string(e + 1) + " " + event.title);
        // Names and scene numbers are searched in the event's title, location and notes together,
        // all upper-cased.
        const std::string text = upper(event.title + "\n" + event.location + "\n" + event.notes);
        std::vector<bool> in_scene(model.scenes.size(), false);
        for (const auto& number : scene_numbers_named(text))
            if (auto at = scene_by_number.find(number); at != scene_by_number.end()) in_scene[at->second] = true;
        for (size_t p = 0; p < people.size(); ++p) {
            // A person works an event if it names them or names any scene they appear in.
            bool working = word_in(text, people[p].name);
            for (size_t s : people[p].scenes) working = working || in_scene[s];
            works[p][e] = working;
        }
    }
    table.columns.insert(table.columns.end(), {"Work", "Hold"});
    for (size_t p = 0; p < people.size(); ++p) {
        const auto& days = works[p];
        // The first and last working events bound the span in which a gap counts as a hold.
        const auto first = std::find(days.begin(), days.end(), true);
        const auto last = std::find(days.rbegin(), days.rend(), true);
        std::vector<std::string> row{people[p].name};
        int work = 0, hold = 0;
        for (size_t e = 0; e < days.size(); ++e) {
            const bool is_first = first != days.end() && static_cast<size_t>(first - days.begin()) == e;
            // Converts the reverse iterator back into a forward index.
            const bool is_last = last != days.rend() && days.size() - 1 - static_cast<size_t>(last - days.rbegin()) == e;
            // Example: working events F, T, F, T, F give "", SW, H, WF, "", with Work 2 and Hold
            // 1. A single working event is SWF.
            if (days[e]) {
                ++work;
                row.push_back(is_first && is_last ? "SWF" : is_first ? "SW" : is_last ? "WF" : "W");
            } else if (first != days.end() && static_cast<size_t>(first - days.begin()) < e &&
                       days.size() - 1 - static_cast<size_t>(last - days.rbegin()) > e) {
                ++hold;
                row.push_back("H");
            } else {
                row.push_back("");
            }
        }
        row.push_back(std::to_string(work));
        row.push_back(std::to_string(hold));
        table.rows.push_back(std::move(row));
    }
    return table;
}

}  // namespace

// Finds numbers that follow '#' or the words SCENES, SCENE, SCS or SC. The text is upper-cased
// first, so keywords and letter suffixes match in any case. Example: "sc. 7-9, 12a & 14" gives 7,
// 8, 9, 12A, 14.
std::vector<std::string> scene_numbers_named(std::string_view raw) {
    const std::string text = upper(raw);
    std::vector<std::string> numbers;
    auto alnum = [&](size_t i) { return i < text.size() && std::isalnum(static_cast<unsigned char>(text[i])); };
    auto skip_spaces = [&](size_t& i) {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    };
    // A scene number: digits, then at most two letters ("12", "12A").
    auto number_at = [&](size_t& i) -> std::string {
        const size_t begin = i;
        if (!(i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])))) return {};
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
        size_t letters = i;
        while (letters < text.size() && std::isalpha(static_cast<unsigned char>(text[letters])) && letters - i < 3)
            ++letters;
        if (letters - i <= 2 && !alnum(letters)) i = letters;
        if (alnum(i)) {
            i = begin;
            return {};
        }
        return text.substr(begin, i - begin);
    };
    // The length limit keeps stoi within int range.
    auto numeric = [](const std::string& n) { return std::all_of(n.begin(), n.end(), ::isdigit) && n.size() < 6; };

    for (size_t i = 0; i < text.size();) {
        size_t at = i;
        bool keyword = false;
        // A '#' starts a list wherever it appears, even inside a word.
        if (text[i] == '#') {
            keyword = true;
            at = i + 1;
        } else if (i == 0 || !alnum(i - 1)) {
            for (std::string_view word : {"SCENES", "SCENE", "SCS", "SC"}) {
                if (text.compare(i, word.size(), word) == 0 && !alnum(i + word.size())) {
                    keyword = true;
                    at = i + word.size();
                    if (at < text.size() && text[at] == '.') ++at;
                    skip_spaces(at);
                    if (at < text.size() && text[at] == '#') ++at;
                    break;
                }
            }
        }
        if (!keyword) {
            ++i;
            continue;
        }
        // A list: numbers apart by commas, "&", "AND", and ranges "7-9".
        while (true) {
            skip_spaces(at);
            std::string first = number_at(at);
            if (first.empty()) break;
            numbers.push_back(first);
            skip_spaces(at);
            if (at < text.size() && text[at] == '-') {
                size_t after = at + 1;
                skip_spaces(after);
                std::string last = number_at(after);
                // Only increasing, purely numeric ranges spanning at most 500 are expanded.
                // Otherwise the '-' is left unread, the separator check fails on it, and the list
                // ends after the first number.
                if (!last.empty() && numeric(first) && numeric(last) && std::stoi(last) > std::stoi(first) &&
                    std::stoi(last) - std::stoi(first) <= 500) {
                    for (int n = std::stoi(first) + 1; n <= std::stoi(last); ++n) numbers.push_back(std::to_string(n));
                    at = after;
                    skip_spaces(at);
                }
            }
            if (at < text.size() && (text[at] == ',' || text[at] == '&' || text[at] == '#')) {
                ++at;
            } else if (text.compare(at, 3, "AND") == 0 && !alnum(at + 3)) {
                at += 3;
            } else {
                break;
            }
            skip_spaces(at);
            if (at < text.size() && text[at] == '#') ++at;
        }
        // The scan always moves forward, even when a keyword is followed by no number.
        i = std::max(at, i + 1);
    }
    return numbers;
}

report_table make_report(report_kind kind, const scene_model& model, const export_request& request) {
    report_table table;
    switch (kind) {
        case report_kind::scenes:
            table = scene_list(model);
            break;
        case report_kind::cast:
            table = cast_by_scene(model, request);
            break;
        case report_kind::characters:
            table = scenes_by_character(model, request);
            break;
        case report_kind::props:
            table = props_by_scene(model, request);
            break;
        case report_kind::locations:
            table = locations_by_scene(model, request);
            break;
        case report_kind::dood:
            table = day_out_of_days(model, request);
            break;
    }
    // Every report title ends in an en dash and the script's PDF title.
    table.title += " \u2013 " + pdf_title(request);
    return table;
}

// Writes one record per line, ending in CRLF, with the header first. A field holding a comma,
// quote, CR or LF is put in quotes, with inner quotes doubled. Example: He said "hi" becomes "He
// said ""hi""".
std::string report_csv(const report_table& table) {
    std::string out;
    auto record = [&](const std::vector<std::string>& fields) {
        for (size_t i = 0; i < fields.size(); ++i) {
            if (i) out += ',';
            const std::string& field = fields[i];
            if (field.find_first_of(",\"\r\n") == std::string::npos) {
                out += field;
                continue;
            }
            out += '"';
            for (char c : field) {
                if (c == '"') out += '"';
                out += c;
            }
            out += '"';
        }
        out += "\r\n";
    };
    record(table.columns);
    for (const auto& row : table.rows) record(row);
    return out;
}

}  // namespace rq::core
