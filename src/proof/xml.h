// XML files about proofs: the proof tree of a search ("-xml"), the proof
// profile that trains the learning script ("-xmlp", "--dump-profile"), the
// negative examples gathered from failed attempts, and the removal of an
// input's old profile files.
//
// The dump_ functions build texts and touch nothing; the export_ functions
// write whole texts into files. A file that cannot be opened or written
// raises globals::Failure naming it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/cast/types.h"
#include "proof/types.h"
#include "proof/xml_text.h"

namespace xml {

// Set by the command line ("-xml", "-xmlp"), read by the writers.
inline std::string xml_ptree_file;
// Empty: the profile goes to a default name inside globals::output_dir.
inline std::string xml_profile_file;

// The declaration line and an empty line; every file begins with it.
inline constexpr std::string_view xml_header = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n";

std::string dump_ptree_stats(const proof::proof_tree_core& c);
std::string dump_notation();
std::string dump_ptree_node_profile(const cast::program& prog, const proof::goal& g,
                                    const proof::rule& r);
std::string dump_ptcore(const cast::program& prog, const proof::proof_tree_core& c);
std::string dump_ptree(const proof::proof_tree& pt);
std::string dump_ptree_profile(const cast::program& prog, const proof::proof_tree& pt);

// The default profile file of a tree: output_dir "/" input "." (ml|hm) "."
// (valid|unkn) ".xml".
std::string default_profile_file(const cast::program& prog, const proof::proof_tree& pt);

// Fatal error when no proof-tree file is named.
void export_ptree(const proof::proof_tree& pt);
void export_ptree_profile(const cast::program& prog, const proof::proof_tree& pt);
// Adds one node to the input's negative-example file, before its closing
// line.
void export_negative_goal_rule(const cast::program& prog, const proof::goal& g,
                               const proof::rule& r);
// Removes every file directly inside output_dir whose name begins with the
// input's file name; never fails, prints nothing.
void clean_profile_files(const cast::program& prog);

}  // namespace xml
