// Every function the public header declares resolves from the built
// library, so the header promises nothing the library lacks. The families
// not built yet stand in one list; building one removes its names here.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <string>

namespace {

// Declared in include/nerla.h, not in the library yet.
const std::set<std::string> kNotBuiltYet = {
};

// The names of the functions the header declares.
std::set<std::string> declaredFunctions() {
    std::ifstream header(NERLA_HEADER);
    const std::string text((std::istreambuf_iterator<char>(header)),
                           std::istreambuf_iterator<char>());
    const std::regex declaration(R"(NERLA_API[^;(]*NERLA_CALL\s+([A-Za-z_]\w*)\s*\()");
    std::set<std::string> names;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), declaration);
         it != std::sregex_iterator(); ++it) {
        names.insert((*it)[1].str());
    }
    return names;
}

TEST(Exports, EveryDeclaredFunctionResolves) {
    const std::set<std::string> declared = declaredFunctions();
    // Library, configuration, streams, transport, audio, video, utilities:
    // far more than the list above.
    ASSERT_GT(declared.size(), kNotBuiltYet.size() + 40);
    void* library = dlopen(NERLA_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    for (const std::string& name : declared) {
        const bool resolved = dlsym(library, name.c_str()) != nullptr;
        if (kNotBuiltYet.count(name) != 0) {
            // Built now: its name leaves the list.
            EXPECT_FALSE(resolved) << name << " is built: remove it from kNotBuiltYet";
        } else {
            EXPECT_TRUE(resolved) << name << " is declared but not in the library";
        }
    }
    // The list names only what the header declares.
    for (const std::string& name : kNotBuiltYet) {
        EXPECT_EQ(declared.count(name), 1u) << name << " is not declared";
    }
    dlclose(library);
}

}  // namespace
