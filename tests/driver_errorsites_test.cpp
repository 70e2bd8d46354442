// The table of error sites against the manual page that lists them for
// people: every line number the page gives names the message the table has
// for it, and every site of the table is on the page.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "driver/errorsites.h"

namespace {

struct Listed {
  unsigned line;
  std::string message;
};

bool operator<(const Listed& a, const Listed& b) { return a.line != b.line ? a.line < b.line : a.message < b.message; }

std::vector<Listed> TableSites() {
  std::vector<Listed> sites;
#define VCTOOL_LISTED_SITE(name, line, message, code, explanation) sites.push_back({line, message});
  VCTOOL_ERROR_SITES(VCTOOL_LISTED_SITE)
#undef VCTOOL_LISTED_SITE
  return sites;
}

std::string Trim(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  while (!s.empty() && s.front() == ' ') s.erase(s.begin());
  return s;
}

// The text of a roff line as it reads: "\-" is a minus.
std::string Unescaped(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 1 < s.size() && s[i + 1] == '-') continue;
    out += s[i];
  }
  return out;
}

// "664, 685, 708 Invalid RIFF Format for Decompression / Decimation /
// Compressiion" gives the three messages in order; a message without
// alternatives belongs to every number before it.
void AddGroup(const std::vector<unsigned>& lines, const std::string& message, std::vector<Listed>* out) {
  std::vector<std::string> alternatives;
  std::stringstream parts(message);
  for (std::string part; std::getline(parts, part, '/');) alternatives.push_back(Trim(part));
  if (alternatives.size() > 1 && alternatives.size() == lines.size()) {
    const std::string prefix = alternatives[0].substr(0, alternatives[0].rfind(' ') + 1);
    for (size_t i = 1; i < alternatives.size(); ++i) alternatives[i] = prefix + alternatives[i];
    for (size_t i = 0; i < lines.size(); ++i) out->push_back({lines[i], alternatives[i]});
    return;
  }
  for (unsigned line : lines) out->push_back({line, message});
}

// The headings of the page's DIAGNOSTICS section that begin with a line
// number, as (line, message) pairs: "539 Open, 583 Write", "570/607
// VF_CloseVoice", "982, 1420 Error in BPS selection; 995 ...".
std::vector<Listed> PageSites(const std::string& page) {
  std::ifstream in(page);
  std::vector<Listed> listed;
  bool inDiagnostics = false;
  bool heading = false;
  for (std::string text; std::getline(in, text);) {
    if (text.rfind(".SH", 0) == 0) inDiagnostics = text == ".SH DIAGNOSTICS";
    if (!inDiagnostics) continue;
    if (text == ".TP") {
      heading = true;
      continue;
    }
    if (!heading) continue;
    heading = false;
    text = Unescaped(text);
    if (text.empty() || !std::isdigit(static_cast<unsigned char>(text[0]))) continue;
    // Groups end where a comma or semicolon is followed by a message.
    std::vector<unsigned> lines;
    size_t at = 0;
    while (at < text.size()) {
      if (std::isdigit(static_cast<unsigned char>(text[at]))) {
        size_t end = at;
        while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end]))) ++end;
        lines.push_back(static_cast<unsigned>(std::stoul(text.substr(at, end - at))));
        at = end;
        while (at < text.size() && (text[at] == '/' || text[at] == ',' || text[at] == ' ')) ++at;
        continue;
      }
      size_t end = at;
      // The message runs to a ", " or "; " followed by a digit, or the end.
      while (end < text.size() && !((text[end] == ',' || text[end] == ';') && end + 2 < text.size() &&
                                    std::isdigit(static_cast<unsigned char>(text[end + 2])))) {
        ++end;
      }
      AddGroup(lines, Trim(text.substr(at, end - at)), &listed);
      lines.clear();
      at = end < text.size() ? end + 2 : end;
    }
  }
  return listed;
}

TEST(ErrorSites, TheManualPageListsEverySiteWithItsLineAndMessage) {
  const std::vector<Listed> page = PageSites(VCTOOL_SOURCE_DIR "/docs/vctool.1");
  ASSERT_GT(page.size(), 10u) << "the page's DIAGNOSTICS section was not found";
  const std::vector<Listed> table = TableSites();
  const std::set<Listed> inTable(table.begin(), table.end());
  std::set<Listed> onPage;
  for (const Listed& l : page) {
    // The trace write's message is followed by the file's name.
    EXPECT_TRUE(inTable.count(l) || inTable.count({l.line, l.message + " "}))
        << "the manual page gives line " << l.line << " as '" << l.message << "', which the table does not have";
    onPage.insert(l);
  }
  for (const Listed& t : table) {
    EXPECT_TRUE(onPage.count(t) || onPage.count({t.line, Trim(t.message)}))
        << "line " << t.line << " '" << t.message << "' is not on the manual page";
  }
}

}  // namespace
