// Output names and the plan: audio extensions replaced and others kept,
// outputs beside their inputs or in one folder, and every command that would
// lose a file refused before anything is written.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "rez/naming.h"
#include "rez/planning.h"
#include "tests/test_support.h"

namespace {

using testing_support::TempDir;

// A suffix gives way only when the given set knows it, whatever its case: "prompt.WAV" loses its
// suffix, while ".en-US" and ".txt" stay and "dat" goes after them. Dots in a folder name or at
// the start of a file name do not begin an extension, as "dir.v2/take" and ".hidden" show.
TEST(OutputName, ReplacesOnlyTheExtensionOfAFormatRead) {
  struct Case {
    const char* input;
    const char* output;
  };
  const Case cases[] = {
      {"menu.take1.wav", "menu.take1.dat"},
      {"menu.take2.flac", "menu.take2.dat"},
      {"IVR.en-US.flac", "IVR.en-US.dat"},
      {"IVR.en-US", "IVR.en-US.dat"},
      {"prompt.WAV", "prompt.dat"},
      {"dir.v2/take", "dir.v2/take.dat"},
      {".hidden", ".hidden.dat"},
      {"notes.txt", "notes.txt.dat"},
      {"a/b.c/d.opus", "a/b.c/d.dat"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(rez::OutputName(c.input, rez::RecordingExtensions(), "dat"), c.output) << c.input;
  }
  // The set passed in decides what counts as an input extension; for the way back, ".dat" and
  // ".rez" both give way to the audio one.
  EXPECT_EQ(rez::OutputName("prompt.dat", rez::RezExtensions(), "wav"), "prompt.wav");
  EXPECT_EQ(rez::OutputName("prompt.rez", rez::RezExtensions(), "flac"), "prompt.flac");
}

// Each test plans in a temporary folder of its own. The files there hold the single byte "x", so a
// plan accepted here did not need a readable recording.
class Planning : public ::testing::Test {
 protected:
  // The parent folders come first because ofstream does not create them. The stream is a
  // temporary, closed at the end of its statement, so the file is complete when Touch returns.
  void Touch(const std::string& name) {
    std::filesystem::create_directories(std::filesystem::path(dir_ / name).parent_path());
    std::ofstream(dir_ / name) << "x";
  }
  // The names are copies, rewritten as paths under dir_. An empty outputDir has to stay empty:
  // with the prefix it would name the temporary folder instead of meaning "beside the input". Both
  // extension rules overwrite whatever the caller set, and outputFile is passed on unchanged.
  rez::Plan PlanFor(std::vector<std::string> names, rez::PlanRules rules = {}) {
    for (std::string& n : names) n = dir_ / n;
    rules.inputExtensions = &rez::RecordingExtensions();
    rules.outputExtension = "dat";
    if (!rules.outputDir.empty()) rules.outputDir = dir_ / rules.outputDir;
    return rez::PlanTasks(names, rules);
  }
  TempDir dir_;
};

TEST_F(Planning, InputsThatWouldShareAnOutputAreRefused) {
  Touch("menu.wav");
  Touch("menu.flac");
  const rez::Plan plan = PlanFor({"menu.wav", "menu.flac"});
  // A refused command yields an error and no tasks, so nothing is left that could be carried out
  // in part.
  EXPECT_TRUE(plan.tasks.empty());
  EXPECT_NE(plan.error.find("would both be written to"), std::string::npos) << plan.error;
  // In one output folder, files of the same name from two folders collide too.
  Touch("a/x.wav");
  Touch("b/x.wav");
  rez::PlanRules rules;
  rules.outputDir = "out";
  EXPECT_NE(PlanFor({"a/x.wav", "b/x.wav"}, rules).error, "");
  // The same file given twice, by two spellings: through "..", a linked
  // folder and a linked file.
  EXPECT_NE(PlanFor({"menu.wav", "a/../menu.wav"}).error.find("given twice"), std::string::npos);
  std::filesystem::create_directory_symlink(dir_ / "a", dir_ / "linked");
  std::filesystem::create_symlink(dir_ / "menu.wav", dir_ / "alias.wav");
  EXPECT_NE(PlanFor({"a/x.wav", "linked/x.wav"}).error.find("given twice"), std::string::npos);
  // The outputs would be alias.dat and menu.dat, which differ, so comparing output names would let
  // this pair pass; the link has to be resolved to see one file.
  EXPECT_NE(PlanFor({"alias.wav", "menu.wav"}).error.find("given twice"), std::string::npos);
  // Without an output folder the two x.wav no longer collide: they give a/x.dat and b/x.dat.
  EXPECT_EQ(PlanFor({"a/x.wav", "b/x.wav", "menu.wav"}).error, "");
}

TEST_F(Planning, AnOutputThatIsAnInputIsRefused) {
  Touch("take");      // gives take.dat
  Touch("take.dat");  // not audio: gives take.dat.dat, but is itself the other's output
  const rez::Plan plan = PlanFor({"take", "take.dat"});
  EXPECT_NE(plan.error.find("would overwrite the input"), std::string::npos) << plan.error;
  // An output whose name is a link to an input.
  Touch("other.wav");
  std::filesystem::create_symlink(dir_ / "take.dat", dir_ / "other.dat");
  // "take" is not among these names, so the link is the only conflict: writing through other.dat
  // would reach take.dat.
  const rez::Plan linked = PlanFor({"other.wav", "take.dat"});
  EXPECT_NE(linked.error.find("would overwrite the input"), std::string::npos) << linked.error;
}

TEST_F(Planning, CommandsThatCannotBeCarriedOutAreRefused) {
  Touch("a.wav");
  Touch("b.wav");
  Touch("f/c.wav");
  rez::PlanRules one;
  one.outputFile = "x.dat";
  EXPECT_NE(PlanFor({"a.wav", "b.wav"}, one).error, "");
  // A folder given without the recursive rule is refused, and the message points to the option
  // that allows it.
  EXPECT_NE(PlanFor({"f"}).error.find("-r"), std::string::npos);
  rez::PlanRules none;
  none.inputExtensions = &rez::RecordingExtensions();
  // PlanTasks is called directly because PlanFor would turn "-" into a path in the temporary
  // folder. Standard input has no name to derive an output from, so the error asks for -o.
  EXPECT_NE(rez::PlanTasks({"-"}, none).error.find("-o"), std::string::npos);
}

TEST_F(Planning, FoldersAreWalkedInNameOrderAndMirroredUnderTheOutputFolder) {
  Touch("takes/en/b.wav");
  Touch("takes/en/a.flac");
  Touch("takes/de/z.wav");
  Touch("takes/de/readme.txt");
  rez::PlanRules rules;
  rules.recursive = true;
  rules.outputDir = "out";
  const rez::Plan plan = PlanFor({"takes"}, rules);
  ASSERT_EQ(plan.error, "");
  // readme.txt gets no task: a walk picks files by extension, whereas a file named outright, such
  // as "take" above, is planned without one.
  ASSERT_EQ(plan.tasks.size(), 3u);
  // The tree below "takes" is mirrored, not the folder itself: takes/de/z.wav goes to out/de, not
  // out/takes/de.
  EXPECT_EQ(plan.tasks[0].output, dir_ / "out/de/z.dat");
  EXPECT_EQ(plan.tasks[1].output, dir_ / "out/en/a.dat");
  EXPECT_EQ(plan.tasks[2].output, dir_ / "out/en/b.dat");
  rules.outputDir.clear();
  EXPECT_EQ(PlanFor({"takes"}, rules).tasks[0].output, dir_ / "takes/de/z.dat");
}

TEST_F(Planning, ExistingOutputsAreSkippedReplacedOrLeftAsUpToDate) {
  Touch("old.wav");
  Touch("new.wav");
  Touch("old.dat");
  Touch("new.dat");
  Touch("fresh.wav");
  // old.dat is older than its input, new.dat newer.
  const struct timespec past[2] = {{1000, 0}, {1000, 0}};
  ::utimensat(AT_FDCWD, (dir_ / "old.dat").c_str(), past, 0);
  ::utimensat(AT_FDCWD, (dir_ / "new.wav").c_str(), past, 0);
  // The field fresh is the result expected for new.wav, whose output is newer than its input. It
  // is not about fresh.wav, which has no output and is work in each row.
  struct Case {
    bool force, update;
    rez::Disposition old, fresh;
  };
  // The update rule outranks force: with both set, a newer output is still left alone. Update by
  // itself is enough to replace an older output.
  const Case cases[] = {
      {false, false, rez::Disposition::kExists, rez::Disposition::kExists},
      {true, false, rez::Disposition::kWork, rez::Disposition::kWork},
      {false, true, rez::Disposition::kWork, rez::Disposition::kUpToDate},
      {true, true, rez::Disposition::kWork, rez::Disposition::kUpToDate},
  };
  for (const Case& c : cases) {
    rez::PlanRules rules;
    rules.force = c.force;
    rules.update = c.update;
    const rez::Plan plan = PlanFor({"old.wav", "new.wav", "fresh.wav", "missing.wav"}, rules);
    ASSERT_EQ(plan.tasks.size(), 4u);
    EXPECT_EQ(plan.tasks[0].disposition, c.old) << c.force << c.update;
    EXPECT_EQ(plan.tasks[0].replaces, c.old == rez::Disposition::kWork);
    EXPECT_EQ(plan.tasks[1].disposition, c.fresh) << c.force << c.update;
    EXPECT_EQ(plan.tasks[2].disposition, rez::Disposition::kWork);
    EXPECT_FALSE(plan.tasks[2].replaces);
    // A missing input keeps its place as a task with its own disposition and does not refuse the
    // whole plan.
    EXPECT_EQ(plan.tasks[3].disposition, rez::Disposition::kMissing);
  }
}

TEST_F(Planning, ManyNamesOnManyThreadsGiveTheSamePlanAndTheSameFirstCollision) {
  // Enough names for every thread to take several chunks, a folder walked
  // among them, existing outputs and missing inputs spread through.
  auto take = [](int i, const char* extension) {
    std::string name = "p";
    name += std::to_string(i);
    name += extension;
    return name;
  };
  std::vector<std::string> names;
  for (int i = 0; i < 700; ++i) {
    const std::string name = take(i, ".wav");
    if (i % 7 != 3) Touch(name);
    if (i % 11 == 5) Touch(take(i, ".dat"));
    names.push_back(name);
    // The folder is one name but two tasks, so the tasks after it no longer line up with the
    // names: 700 files and 2 from the walk make the 702 expected below.
    if (i == 350) names.push_back("takes");
  }
  Touch("takes/a.wav");
  Touch("takes/b.flac");
  auto planOn = [&](unsigned threads, std::vector<std::string> given) {
    rez::PlanRules rules;
    rules.recursive = true;
    rules.threads = threads;
    return PlanFor(std::move(given), rules);
  };
  const rez::Plan one = planOn(1, names);
  ASSERT_EQ(one.error, "");
  ASSERT_EQ(one.tasks.size(), 702u);
  for (unsigned threads : {2u, 8u, 64u}) {
    const rez::Plan many = planOn(threads, names);
    ASSERT_EQ(many.error, "") << threads;
    ASSERT_EQ(many.tasks.size(), one.tasks.size()) << threads;
    for (size_t i = 0; i < one.tasks.size(); ++i) {
      EXPECT_EQ(many.tasks[i].input, one.tasks[i].input) << i;
      EXPECT_EQ(many.tasks[i].output, one.tasks[i].output) << i;
      EXPECT_EQ(many.tasks[i].disposition, one.tasks[i].disposition) << i;
      EXPECT_EQ(many.tasks[i].replaces, one.tasks[i].replaces) << i;
    }
  }
  // Two collisions, far apart: the first in input order is the one told.
  Touch("p100.flac");
  Touch("p600.flac");
  names.push_back("p600.flac");
  // p100.flac collides with p100.wav near the front and p600.flac with p600.wav at the far end.
  // With several threads the later collision may be found first, yet the error must match the
  // single-threaded one word for word.
  names.insert(names.begin() + 200, "p100.flac");
  const std::string first = planOn(1, names).error;
  EXPECT_NE(first.find("p100.flac"), std::string::npos) << first;
  EXPECT_EQ(planOn(8, names).error, first);
}

}  // namespace
