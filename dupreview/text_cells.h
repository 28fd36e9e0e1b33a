// Board text made safe for the places dupreview writes it: a cell of
// dupreview.csv, a string of the page's JSON, a line of dupreview.txt.
//
// The board's bytes are code page 437; each of these shows them as their
// Unicode characters in UTF-8 (code_page_437.h), control bytes as their
// glyphs, so no output can drive a terminal or a spreadsheet.
#ifndef BBS_DUPREVIEW_TEXT_CELLS_H_
#define BBS_DUPREVIEW_TEXT_CELLS_H_

#include <string>
#include <string_view>

namespace bbs {

// A field's bytes as an output shows them: its value (common/field.h)
// without the zero bytes, too, that a record cut short is filled out with.
std::string_view ShownBytes(std::string_view bytes);

// The field as UTF-8 text, trailing blanks dropped.
std::string FieldText(std::string_view bytes);

// A CSV cell of UTF-8 text: a leading '=', '+', '-' or '@' gets a "'" in
// front (a spreadsheet would take the cell for a formula), and a cell with
// a comma, a double quote or a line end goes in double quotes with its
// quotes doubled.
std::string CsvCell(std::string_view text);

// A JSON string, quotes included, of UTF-8 text: '"', '\' and every
// character below U+0020 escaped.
std::string JsonString(std::string_view text);

// How many columns UTF-8 text takes on a terminal: one a character (the
// code page's characters are all narrow).
size_t TextColumns(std::string_view text);

// The first `columns` columns of UTF-8 text, cut between characters.
std::string_view FirstColumns(std::string_view text, size_t columns);

}  // namespace bbs

#endif  // BBS_DUPREVIEW_TEXT_CELLS_H_
