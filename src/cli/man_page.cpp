/*
 * Turns the text of --help into roff in one forward pass. The text is cut into lines, and man_page
 * walks them with one index: those before "Options:" give the summary and DESCRIPTION, those after
 * it OPTIONS. The lines are views into the caller's help text and are copied only when escaped, so
 * that text must stay alive until the page is returned. What comes from the caller goes through
 * roff(), while the macros are added around it unescaped.
 */
#include "cli/man_page.h"

#include <vector>

namespace quorvex {

namespace {

// A final line end opens no extra line: "a\nb\n" gives "a" and "b". An empty line in the middle is
// kept as an empty view, which man_page needs to tell paragraphs apart.
std::vector<std::string_view> righe(std::string_view text) {
  std::vector<std::string_view> out;
  while (!text.empty()) {
    const std::size_t fine = text.find('\n');
    out.push_back(text.substr(0, fine));
    if (fine == std::string_view::npos) break;
    text.remove_prefix(fine + 1);
  }
  return out;
}

std::string_view senza_spazi(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// Text for roff: backslashes and hyphens escaped, the degree sign named, and a line that would start with
// a control character ('.' or '\'') guarded by a zero-width \&.
std::string roff(std::string_view s) {
  std::string out;
  if (!s.empty() && (s.front() == '.' || s.front() == '\'')) out += "\\&";
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (c == '\\') {
      out += "\\e";
    } else if (c == '-') {
      out += "\\-";
    } else if (c == '\xC2' && i + 1 < s.size() && s[i + 1] == '\xB0') {
      // In UTF-8 the sign is two bytes, so the second is skipped as well; a C2 before another byte
      // is copied unchanged.
      out += "\\(de";
      ++i;
    } else {
      out += c;
    }
  }
  return out;
}

// "-h, --help" and "--size <WxH>": names in bold, the value name in italics.
std::string nomi_opzione(std::string_view nomi) {
  // "-h, --help" becomes \fB\-h\fR, \fB\-\-help\fR: the comma writes ", " itself, and the space
  // after it only yields an empty name, which is dropped.
  std::string out;
  while (!nomi.empty()) {
    const std::size_t fine = nomi.find_first_of(", <");
    const std::string_view nome = nomi.substr(0, fine);
    if (!nome.empty()) out += "\\fB" + roff(nome) + "\\fR";
    if (fine == std::string_view::npos) break;
    if (nomi[fine] == '<') {
      const std::size_t chiusa = nomi.find('>', fine);
      // The space before the value is written here because the one in the text was dropped.
      // Without a closing '>' the count is clipped to the rest of the text, and the loop ends.
      out += " \\fI" + roff(nomi.substr(fine + 1, chiusa - fine - 1)) + "\\fR";
      if (chiusa == std::string_view::npos) break;
      nomi.remove_prefix(chiusa + 1);
    } else if (nomi[fine] == ',') {
      out += ", ";
      nomi.remove_prefix(fine + 1);
    } else {
      nomi.remove_prefix(fine + 1);
    }
  }
  return out;
}

}  // namespace

std::string man_page(std::string_view name, std::string_view help, std::string_view version,
                     std::string_view date) {
  const std::vector<std::string_view> linee = righe(help);
  std::size_t i = 0;
  if (i < linee.size() && linee[i].starts_with("Usage:")) ++i;

  // Description: up to the "Options:" heading.
  std::vector<std::string_view> descrizione;
  for (; i < linee.size() && linee[i] != "Options:"; ++i) descrizione.push_back(linee[i]);
  while (!descrizione.empty() && senza_spazi(descrizione.back()).empty()) descrizione.pop_back();

  std::string riassunto;
  if (!descrizione.empty()) {
    const std::string_view prima = descrizione.front();
    // Without a ':' the whole first line is the summary.
    riassunto = std::string(senza_spazi(prima.substr(0, prima.find(':'))));
  }

  std::string out;
  out += ".TH " + roff(std::string(name)) + " 1 \"" + roff(date) + "\" \"Quorvex " + roff(version) +
         "\" \"User Commands\"\n";
  out += ".SH NAME\n" + roff(name) + " \\- " + roff(riassunto) + "\n";
  out += ".SH SYNOPSIS\n.B " + roff(name) + "\n[\\fIoptions\\fR]\n";
  out += ".SH DESCRIPTION\n";
  // A blank line closes a kept block and only notes that a paragraph is due; .PP is written when
  // the next line comes, so several blank lines in a row give one break.
  bool preformattato = false;
  bool inizio_paragrafo = false;
  for (const std::string_view l : descrizione) {
    if (senza_spazi(l).empty()) {
      if (preformattato) out += ".fi\n";
      preformattato = false;
      inizio_paragrafo = true;
      continue;
    }
    const bool rientrata = l.starts_with("  ");
    if (rientrata && !preformattato) {
      out += inizio_paragrafo ? ".PP\n.nf\n" : ".nf\n";
      preformattato = true;
    } else if (!rientrata && preformattato) {
      out += ".fi\n";
      preformattato = false;
    } else if (inizio_paragrafo && !rientrata) {
      out += ".PP\n";
    }
    inizio_paragrafo = false;
    out += roff(preformattato ? l : senza_spazi(l)) + "\n";
  }
  if (preformattato) out += ".fi\n";

  // Options: a line that begins with "  -" opens an entry; deeper-indented lines continue its description.
  if (i < linee.size()) {
    out += ".SH OPTIONS\n";
    for (++i; i < linee.size(); ++i) {
      const std::string_view l = linee[i];
      if (senza_spazi(l).empty()) continue;
      if (!l.starts_with("  -")) {
        if (l.starts_with("  ")) {
          out += roff(senza_spazi(l)) + "\n";
          continue;
        }
        break;  // a further section of the help (none today) ends the options
      }
      const std::string_view corpo = l.substr(2);
      // Two spaces end the names, so the single one in "--size <WxH>" does not. If there are none,
      // the description comes from the indented lines that follow.
      const std::size_t separatore = corpo.find("  ");
      out += ".TP\n" + nomi_opzione(senza_spazi(corpo.substr(0, separatore))) + "\n";
      if (separatore != std::string_view::npos) out += roff(senza_spazi(corpo.substr(separatore))) + "\n";
    }
  }
  return out;
}

}  // namespace quorvex
