// The built SDKKlyra.dll read with the cross toolchain's objdump: the export
// table (names and ordinals exactly: the six entry points, then every
// function of klyra.h at the ordinal src/SDKKlyra.def gives it) and the
// imported DLLs, which must all be system DLLs (the C++ runtime is linked in
// statically).
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "wine_runner.h"

namespace klyra::test {
namespace {

struct PeTables {
  std::map<int, std::string> exports;  // ordinal -> name
  std::set<std::string> imports;       // DLL names, upper case
};

std::string Upper(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return text;
}

std::string Objdump(const std::string& file) {
  const std::string command = std::string(KLYRA_MINGW_OBJDUMP) + " -p '" + file + "'";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return {};
  std::string text;
  char buffer[4096];
  for (size_t n; (n = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0;) text.append(buffer, n);
  ::pclose(pipe);
  return text;
}

// objdump -p lists "Ordinal Base N", then under "[Ordinal/Name Pointer] Table"
// lines "[ index] name" whose ordinal is base + index.
PeTables ReadTables(const std::string& dump) {
  PeTables tables;
  const std::regex base(R"(Ordinal Base (\d+))");
  const std::regex named(R"(^\s*\[\s*(\d+)\]\s+(\S+)\s*$)");
  const std::regex dll(R"(DLL Name:\s*(\S+))");
  int ordinalBase = 1;
  bool inNames = false;
  std::istringstream lines(dump);
  std::string line;
  std::smatch match;
  while (std::getline(lines, line)) {
    if (std::regex_search(line, match, base)) ordinalBase = std::stoi(match[1]);
    if (std::regex_search(line, match, dll)) tables.imports.insert(Upper(match[1]));
    if (line.find("[Ordinal/Name Pointer] Table") != std::string::npos) {
      inNames = true;
      continue;
    }
    if (inNames) {
      if (std::regex_match(line, match, named)) {
        tables.exports[ordinalBase + std::stoi(match[1])] = match[2];
      } else if (!line.empty()) {
        inNames = false;
      }
    }
  }
  return tables;
}

std::string SourceFile(const std::string& path) {
  std::ifstream file(std::string(KLYRA_SOURCE_DIR) + "/" + path);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// Every "name @ordinal" line of the module definition from ordinal 7 on.
std::map<int, std::string> DefinedCExports() {
  std::map<int, std::string> exports;
  std::istringstream lines(SourceFile("src/SDKKlyra.def"));
  const std::regex entry(R"(\s+(\w+) @(\d+)\s*)");
  std::smatch match;
  for (std::string line; std::getline(lines, line);) {
    if (std::regex_match(line, match, entry) && std::stoi(match[2]) >= 7) {
      exports[std::stoi(match[2])] = match[1];
    }
  }
  return exports;
}

// The functions that include/klyra.h declares.
std::set<std::string> DeclaredCFunctions() {
  std::set<std::string> names;
  const std::string text = SourceFile("include/klyra.h");
  const std::regex declaration(R"(KLYRA_C_CALL (klyra_\w+)\()");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), declaration);
       it != std::sregex_iterator(); ++it) {
    names.insert((*it)[1]);
  }
  return names;
}

class DllTables : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string dll = CrossBuildFile("SDKKlyra.dll");
    ASSERT_TRUE(std::filesystem::exists(dll))
        << dll << " is missing: build the Windows cross build first (make win32)";
    tables_ = ReadTables(Objdump(dll));
  }
  PeTables tables_;
};

TEST_F(DllTables, ExportsEveryEntryPointByNameAtItsOrdinal) {
  std::map<int, std::string> expected = DefinedCExports();
  expected.insert({{1, "DllFactory2"}, {6, "KlyraSetServiceSettings"}});
  if (KLYRA_WITH_COM) {
    expected.insert({{2, "DllCanUnloadNow"},
                     {3, "DllGetClassObject"},
                     {4, "DllRegisterServer"},
                     {5, "DllUnregisterServer"}});
  }
  EXPECT_EQ(tables_.exports, expected);
}

TEST_F(DllTables, EveryFunctionOfTheCInterfaceHasAnOrdinal) {
  std::set<std::string> defined;
  for (const auto& [ordinal, name] : DefinedCExports()) defined.insert(name);
  EXPECT_EQ(defined, DeclaredCFunctions());
  EXPECT_FALSE(defined.empty());
}

TEST_F(DllTables, ImportsOnlySystemDlls) {
  const std::set<std::string> system{"KERNEL32.DLL", "WS2_32.DLL", "ADVAPI32.DLL",
                                     "OLEAUT32.DLL", "OLE32.DLL",  "MSVCRT.DLL"};
  EXPECT_FALSE(tables_.imports.empty());
  for (const std::string& name : tables_.imports) {
    EXPECT_TRUE(system.count(name) == 1) << "SDKKlyra.dll imports " << name;
  }
  EXPECT_EQ(tables_.imports.count("WS2_32.DLL"), 1u) << "the socket layer is not linked in";
}

}  // namespace
}  // namespace klyra::test
