// The proof outputs (LaTeX and XML) write their files as the program exports
// do: never over one of the run's sources, never leaving half a file or a
// temporary behind, keeping an existing file's permissions.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "core/debug.h"
#include "core/errors.h"
#include "core/globals.h"
#include "proof/latex.h"
#include "proof/proof.h"
#include "proof/proof_fixture.h"
#include "proof/xml.h"
#include "support/test_support.h"

namespace {

using namespace proof_fixture;

class ProofOutputFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    globals::reset_settings();
    debug::mute = true;
    dir = testsupport::make_temp_dir();
    globals::output_dir = dir + "/output";
  }
  void TearDown() override {
    debug::mute = false;
    latex::latex_core_file.clear();
    latex::latex_full_file.clear();
    xml::xml_ptree_file.clear();
    xml::xml_profile_file.clear();
    globals::source_files.clear();
  }

  struct writer {
    const char* name;
    std::function<void(const std::string&)> write;  // writes the tree to the given file
  };
  std::vector<writer> writers() {
    return {
        {"latex core", [this](const std::string& f) { latex::export_ptcore(f, t); }},
        {"latex full",
         [this](const std::string& f) {
           latex::latex_full_file = f;
           latex::export_ptree(t);
         }},
        {"xml tree",
         [this](const std::string& f) {
           xml::xml_ptree_file = f;
           xml::export_ptree(t);
         }},
        {"xml profile",
         [this](const std::string& f) {
           xml::xml_profile_file = f;
           xml::export_ptree_profile(prog, t);
         }},
    };
  }

  std::string dir;
  cast::program prog = mk_prog();
  proof::goal g = proof::mk_goal(prog, heap({df("x", "y")}), heap({df("x", "y")}));
  proof::proof_tree t = proof::mk_ptree_search_unkn(g);
};

// A source given on the command line is never overwritten, whatever the name
// the output is given: another spelling of the path, or a second hard link.
TEST_F(ProofOutputFiles, TheRunsSourceFileIsRefused) {
  const std::string src = dir + "/list.ss";
  testsupport::write_file(src, "source\n");
  ASSERT_EQ(link(src.c_str(), (dir + "/alias.tex").c_str()), 0);
  globals::source_files = {src};
  for (const writer& w : writers()) {
    for (const std::string& target : {dir + "/./list.ss", dir + "/alias.tex"}) {
      try {
        w.write(target);
        ADD_FAILURE() << w.name << " wrote over the source through " << target;
      } catch (const globals::FatalError& e) {
        EXPECT_EQ(e.message(),
                  target + ": is the source file " + src + " of this run; not overwritten")
            << w.name;
      }
      EXPECT_EQ(testsupport::read_file(src), "source\n") << w.name;
    }
  }
  EXPECT_EQ(testsupport::dir_entries(dir), (std::vector<std::string>{"alias.tex", "list.ss"}));
}

// An existing output is replaced whole and keeps its permissions; a file that
// cannot be written is reported with its name and leaves nothing behind.
TEST_F(ProofOutputFiles, ReplacedWholeKeepingPermissionsOrReported) {
  for (const writer& w : writers()) {
    const std::string out = dir + "/out";
    testsupport::write_file(out, std::string(100000, '\x01'));
    ASSERT_EQ(chmod(out.c_str(), 0600), 0);
    w.write(out);
    const std::string text = testsupport::read_file(out);
    EXPECT_EQ(text.find('\x01'), std::string::npos) << w.name;
    EXPECT_EQ(text.back(), '\n') << w.name;
    struct stat st {};
    ASSERT_EQ(stat(out.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u) << w.name;

    const std::string missing = dir + "/no/such/folder.out";
    try {
      w.write(missing);
      ADD_FAILURE() << w.name << " wrote into a missing folder";
    } catch (const globals::Failure& e) {
      EXPECT_EQ(e.message(), missing + ": No such file or directory") << w.name;
    }
    EXPECT_EQ(testsupport::dir_entries(dir), (std::vector<std::string>{"out"})) << w.name;
    unlink(out.c_str());
  }
}

// The examples file is updated through the same writer: one that is a source
// of the run is refused like any other output.
TEST_F(ProofOutputFiles, NegativeExamplesOverASourceAreRefused) {
  const proof::rule r = proof::mk_rule(proof::mk_rule_emp_left(heap({})));
  prog.prog_name = dir + "/a.ss";
  const std::string file = dir + "/output/a.ss.negex.xml";
  xml::export_negative_goal_rule(prog, g, r);
  const std::string text = testsupport::read_file(file);
  globals::source_files = {file};
  EXPECT_THROW(xml::export_negative_goal_rule(prog, g, r), globals::FatalError);
  EXPECT_EQ(testsupport::read_file(file), text);
  EXPECT_EQ(testsupport::dir_entries(dir + "/output"),
            (std::vector<std::string>{"a.ss.negex.xml"}));
}

}  // namespace
