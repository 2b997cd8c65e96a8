/*
 * Reads and writes whole files in binary mode, so there is no newline translation, and raises
 * Exception with the file name on failure; reading drops a leading UTF-8 byte-order mark.
 */
#include "mainwindow/tools/control/TextFiles.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "app/base/Exception.h"

namespace vod {

std::string ReadTextFile(const std::string& fileName) {
  std::ifstream in(fileName, std::ios::binary);
  if (!in) throw Exception("Cannot open file \"" + fileName + "\". " + std::strerror(errno));
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) throw Exception("Cannot read file \"" + fileName + "\".");
  std::string content = text.str();
  // Shorter content just fails the comparison, so empty and tiny files pass through unchanged.
  if (content.compare(0, 3, "\xEF\xBB\xBF") == 0) content.erase(0, 3);
  return content;
}

void WriteTextFile(const std::string& fileName, const std::string& text) {
  std::ofstream out(fileName, std::ios::binary | std::ios::trunc);
  if (!out) throw Exception("Cannot create file \"" + fileName + "\". " + std::strerror(errno));
  out << text;
  // close flushes the buffer; the check after it catches errors that only appear then.
  out.close();
  if (!out) throw Exception("Cannot write file \"" + fileName + "\".");
}

}  // namespace vod
