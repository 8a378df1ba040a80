/*
 * Splits one delimited line into trimmed fields: a separator inside double quotes is kept as text,
 * and a doubled quote inside quotes gives one quote character.
 */
#include "engine/core/text.h"
#include "engine/import/statement.h"

namespace lorva {

std::vector<std::string> splitDelimitedLine(std::string_view line, char separator) {
  std::vector<std::string> fields;
  std::string current;
  bool quoted = false;
  for (size_t i = 0; i < line.size(); ++i) {
    char c = line[i];
    if (c == '"') {
      if (quoted && i + 1 < line.size() && line[i + 1] == '"') {
        current += '"';
        ++i;
      } else {
        // Quote marks are never copied, and a quote in the middle of a field also toggles quoting:
        // a"b;c"d gives the single field ab;cd.
        quoted = !quoted;
      }
    } else if (c == separator && !quoted) {
      fields.push_back(trimText(current));
      current.clear();
    } else {
      current += c;
    }
  }
  // The last field is always pushed, so an empty line gives one empty field.
  fields.push_back(trimText(current));
  return fields;
}

}  // namespace lorva
