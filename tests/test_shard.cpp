// A rooms file in shards (--shard K/N, --shard env) and their merge (--merge): the usage errors that name
// the wrong value or variable, the shard an array job's environment gives, the blocks of rows, and each
// refusal of the merge with the shard it names. That a merge is its whole run byte for byte is
// check_shards.sh's.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "cli_process.h"

namespace {

namespace fs = std::filesystem;
using quorvex_test::esegui_calc;
using quorvex_test::leggi_file;
using Cartella = quorvex_test::CartellaDiProva;

// Seven rooms, two of them with a design file, the fourth one stopping at its occupants.
std::string stanze(const std::string& ultima_t = "30") {
  return "nome,occupanti,t-esterna,ur-esterna,u-medio,sup-disp,rad-sol,altre-fonti,design\n"
         "Ufficio,2,30,60,0.5,100,300,0,office.json\n"
         "Sala,12,30,60,0.4,180,600,400,\n"
         "Ufficio,3,28,55,0.5,120,450,150,office.json\n"
         "Archivio,due,30,60,0.6,80,0,50,\n"
         "Reception,2,31,60,0.7,90,800,250,\n"
         "Ufficio,1,26,50,0.5,70,100,0,\n"
         "Bagno,0," +
         ultima_t + ",60,0.5,20,0,100,office.json\n";
}

// The temperature goes into the JSON as it is given, without quotes, so it must read as a JSON
// number. ufficio("33") differs from the default by one digit, which is enough to make it another
// input for the merge.
std::string ufficio(const std::string& t_prog_est = "32") {
  return "{\"t_prog_est_C\": " + t_prog_est + ", \"t_prog_inv_C\": -5}\n";
}

// Text that does not parse as JSON gives an empty object, whose value() then reads as 0, an empty
// string or an empty array. A check for zero or emptiness therefore needs one for a non-zero value
// beside it.
QJsonObject manifesto(const std::string& file) {
  return QJsonDocument::fromJson(QByteArray::fromStdString(leggi_file(file))).object();
}

// The cases of the first table are appended to a command line that is otherwise complete, so a
// refusal can come only from the shard options. Those of the second are whole command lines,
// because a missing or unsuitable companion option is what they are about.
TEST(ShardOption, UsageErrorsNameTheValueOrVariable) {
  Cartella d;
  d.scrivi("office.json", ufficio());
  const std::string rooms = d.scrivi("rooms.csv", stanze());
  const std::string out = d.path + "/res.csv";
  // By itself this environment is a good one: task 2 of an array from 0 with 4 tasks is shard 3 of
  // 4. In the case that uses it, only --shards 8 disagrees.
  const std::vector<std::string> slurm = {"SLURM_ARRAY_TASK_ID=2", "SLURM_ARRAY_TASK_MIN=0",
                                          "SLURM_ARRAY_TASK_COUNT=4"};
  // env holds NAME=value strings for the program's environment. messaggio is looked for anywhere
  // in standard error, so a case may give just the start of its message.
  struct Caso {
    std::vector<std::string> args;
    std::vector<std::string> env;
    const char* messaggio;
  };
  // The ranges traced: ID 6 with MIN 0 and MAX 6 spans seven indices but COUNT says 4, so the
  // array has gaps. ID 4 with MIN 0 and COUNT 4 is the first index past 0 to 3.
  // JOB_COMPLETION_INDEX counts from 0, so 3 is one too many for three shards. "+1/3" is refused
  // for its sign although its value would fit.
  const Caso casi[] = {
      {{"--shard", "0/3"}, {}, "invalid --shard '0/3': expected K/N with 1 <= K <= N <= 1000000, or env"},
      {{"--shard", "4/3"}, {}, "invalid --shard '4/3'"},
      {{"--shard", "3"}, {}, "invalid --shard '3'"},
      {{"--shard", "+1/3"}, {}, "invalid --shard '+1/3'"},
      {{"--shard", "1/3", "--shards", "3"}, {}, "--shards is for --shard env; --shard K/N names N"},
      {{"--shards", "3"}, {}, "--shards needs --shard env"},
      {{"--shard", "env", "--shards", "0"}, {"JOB_COMPLETION_INDEX=0"}, "invalid --shards '0'"},
      {{"--shard", "env"},
       {},
       "--shard env: none of SLURM_ARRAY_TASK_ID, AWS_BATCH_JOB_ARRAY_INDEX and JOB_COMPLETION_INDEX is set"},
      {{"--shard", "env"},
       {"SLURM_ARRAY_TASK_ID=2"},
       "--shard env: SLURM_ARRAY_TASK_ID is set but SLURM_ARRAY_TASK_MIN is not"},
      {{"--shard", "env"},
       {"SLURM_ARRAY_TASK_ID=2", "SLURM_ARRAY_TASK_MIN=0"},
       "--shard env: SLURM_ARRAY_TASK_ID is set but SLURM_ARRAY_TASK_COUNT is not"},
      {{"--shard", "env"},
       {"SLURM_ARRAY_TASK_ID=x2", "SLURM_ARRAY_TASK_MIN=0", "SLURM_ARRAY_TASK_COUNT=4"},
       "--shard env: SLURM_ARRAY_TASK_ID is 'x2', not a whole number"},
      // --array=0-6:2: four tasks 0, 2, 4, 6.
      {{"--shard", "env"},
       {"SLURM_ARRAY_TASK_ID=6", "SLURM_ARRAY_TASK_MIN=0", "SLURM_ARRAY_TASK_MAX=6",
        "SLURM_ARRAY_TASK_COUNT=4"},
       "the Slurm array runs 4 tasks from 0 to 6 (SLURM_ARRAY_TASK_COUNT, _MIN, _MAX): its indices must "
       "follow one another, as --array=0-3 gives"},
      {{"--shard", "env"},
       {"SLURM_ARRAY_TASK_ID=4", "SLURM_ARRAY_TASK_MIN=0", "SLURM_ARRAY_TASK_COUNT=4"},
       "SLURM_ARRAY_TASK_ID 4 is not among the 4 tasks from SLURM_ARRAY_TASK_MIN 0"},
      {{"--shard", "env", "--shards", "8"}, slurm, "--shard env: --shards 8 but SLURM_ARRAY_TASK_COUNT is 4"},
      {{"--shard", "env"},
       {"AWS_BATCH_JOB_ARRAY_INDEX=1"},
       "--shard env: AWS_BATCH_JOB_ARRAY_INDEX is set, but not the number of shards: give it with --shards "
       "N"},
      {{"--shard", "env", "--shards", "3"},
       {"JOB_COMPLETION_INDEX=3"},
       "--shard env: JOB_COMPLETION_INDEX is 3, but --shards 3 counts the shards from 0 to 2"},
  };
  for (const Caso& c : casi) {
    std::vector<std::string> args = {"--rooms", rooms, "--out", out};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const auto p = esegui_calc(args, c.env);
    // Status 2 is kept for a command line or a merge that is refused; a whole run in which a room
    // stopped exits with 1, so the two cannot be confused here.
    EXPECT_EQ(2, p.status) << c.messaggio;
    EXPECT_NE(std::string::npos, p.err.find(c.messaggio)) << p.err;
    EXPECT_TRUE(p.out.empty()) << c.messaggio;
  }
  // Shard files carry K-of-N in their names, as in res.3-of-4.csv. The refused runs all share this
  // folder, so one look after the loop covers them together.
  for (const auto& f : fs::directory_iterator(d.path))
    EXPECT_EQ(std::string::npos, f.path().filename().string().find("-of-")) << f.path();

  // Options that do not go together.
  const Caso opzioni[] = {
      {{"--rooms", rooms, "--shard", "1/2"}, {}, "--shard needs --out: the shard's results and manifest go "},
      {{"--occupanti", "2", "--shard", "1/2"}, {}, "--shard needs --rooms"},
      {{"--merge", "--occupanti", "2", out}, {}, "--occupanti does not apply to --merge"},
      {{"--merge", "--jobs", "2", out}, {}, "--jobs does not apply to --merge"},
      {{"--merge"}, {}, "--merge needs the shards: their result files, manifests or folders"},
  };
  // Nothing is added to these arguments: adding --rooms or --out as above would remove the very
  // error that some of them expect.
  for (const Caso& c : opzioni) {
    const auto p = esegui_calc(c.args);
    EXPECT_EQ(2, p.status) << c.messaggio;
    EXPECT_NE(std::string::npos, p.err.find(c.messaggio)) << p.err;
  }
}

// The shard is counted from 1 whatever the array counts from: K is the task's index less the
// array's first index, plus 1. AWS_BATCH_JOB_ARRAY_INDEX and JOB_COMPLETION_INDEX start from 0, so
// there K is the index plus 1, and N has to come from --shards.
TEST(ShardOption, TheArrayJobsEnvironmentNamesTheShard) {
  Cartella d;
  d.scrivi("office.json", ufficio());
  const std::string rooms = d.scrivi("rooms.csv", stanze());
  struct Caso {
    std::vector<std::string> env;
    std::vector<std::string> args;
    int k, n;
  };
  // Traced: ID 5 with MIN 3 gives 5 - 3 + 1 = 3, and COUNT gives 4. In the second case --shards 2
  // repeats what COUNT says and is accepted, where a different number is refused. Index 2 of three
  // completions is the last shard, 3 of 3.
  const Caso casi[] = {
      // An array that starts from 3 (--array=3-6): its third task is shard 3.
      {{"SLURM_ARRAY_TASK_ID=5", "SLURM_ARRAY_TASK_MIN=3", "SLURM_ARRAY_TASK_MAX=6",
        "SLURM_ARRAY_TASK_COUNT=4"},
       {},
       3,
       4},
      {{"SLURM_ARRAY_TASK_ID=0", "SLURM_ARRAY_TASK_MIN=0", "SLURM_ARRAY_TASK_COUNT=2"},
       {"--shards", "2"},
       1,
       2},
      {{"AWS_BATCH_JOB_ARRAY_INDEX=0"}, {"--shards", "2"}, 1, 2},
      {{"JOB_COMPLETION_INDEX=2"}, {"--shards", "3"}, 3, 3},
  };
  for (const Caso& c : casi) {
    std::vector<std::string> args = {"--rooms", rooms, "--out", d.path + "/res.csv", "--shard", "env"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const auto p = esegui_calc(args, c.env);
    // A room of the shard that stops is said on standard error, and the shard is still done.
    EXPECT_EQ(0, p.status) << p.err;
    // K-of-N goes between the name given with --out and its extension: res.csv becomes
    // res.3-of-4.csv, with res.3-of-4.manifest.json beside it.
    const std::string nome = d.path + "/res." + std::to_string(c.k) + "-of-" + std::to_string(c.n);
    ASSERT_TRUE(fs::exists(nome + ".csv")) << nome;
    const QJsonObject m = manifesto(nome + ".manifest.json");
    EXPECT_EQ(c.k, m.value("shard").toInt());
    EXPECT_EQ(c.n, m.value("shards").toInt());
    // The manifest keeps the name of the whole run's file, without folder or shard number. The
    // merge uses that name when its own --out is a folder.
    EXPECT_EQ("res.csv", m.value("out").toString());
  }
}

// Seven rows in three shards: blocks of 2, 2 and 3 rows in the file's order, each shard's rows numbered as
// the file numbers them, its table only its rows, and its manifest saying what it read and gave.
TEST(ShardOption, EachShardRunsItsBlockOfTheFile) {
  Cartella d;
  d.scrivi("office.json", ufficio());
  const std::string rooms = d.scrivi("rooms.csv", stanze());
  const struct {
    int k;
    int prima, ultima;
    std::vector<std::string> righe;  // the "riga" cells of its result file
    int concluse, fermate;
    const char* errore;  // standard error: its stops, with the file's line numbers
  } casi[] = {
      {1, 1, 2, {"2", "3"}, 2, 0, ""},
      {2,
       3,
       4,
       {"4", "5"},
       1,
       1,
       "quorvex-calc: 1 of 2 rooms stopped:\nquorvex-calc: riga 5, Archivio, occupanti: "},
      {3,
       5,
       7,
       {"6", "7", "8"},
       2,
       1,
       "quorvex-calc: 1 of 3 rooms stopped:\nquorvex-calc: riga 7, Ufficio, The "},
  };
  for (const auto& c : casi) {
    // Two jobs may finish rooms out of order; the result rows and the stops are still expected in
    // the file's order.
    const auto p = esegui_calc({"--rooms", rooms, "--out", d.path + "/res.csv", "--shard",
                                std::to_string(c.k) + "/3", "--jobs", "2"});
    // Shards 2 and 3 each have a room that stops and still exit with 0, so that an array job does
    // not count the task as failed. The status 1 of the whole run comes back at the merge.
    EXPECT_EQ(0, p.status) << p.err;
    const std::string nome = d.path + "/res." + std::to_string(c.k) + "-of-3";
    std::ifstream in(nome + ".csv");
    std::string riga;
    // The header is dropped; from each later line only the text before the first comma is kept,
    // which is the "riga" cell.
    std::getline(in, riga);  // the header
    std::vector<std::string> numeri;
    while (std::getline(in, riga)) numeri.push_back(riga.substr(0, riga.find(',')));
    EXPECT_EQ(c.righe, numeri) << c.k;
    // The table: the header, a line per row of the block, the block's totals.
    EXPECT_EQ(c.righe.size() + 2, static_cast<std::size_t>(std::count(p.out.begin(), p.out.end(), '\n')));
    // The totals count this block alone, rooms ended over rooms in it: 2/2, 1/2 and 2/3 for the
    // three shards.
    EXPECT_NE(std::string::npos,
              p.out.find("totale     " + std::to_string(c.concluse) + "/" + std::to_string(c.righe.size())))
        << p.out;
    // Only the start is compared, over the length of the expected text: it fixes the count of
    // stops, the line and the room, and leaves the rest of the reason free.
    EXPECT_EQ(c.errore, p.err.substr(0, std::string_view(c.errore).size()));
    const QJsonObject m = manifesto(nome + ".manifest.json");
    // First and last row of the block, both included and numbered within the whole file, as [3, 4]
    // for shard 2. With rows_in_file this tells where the block belongs.
    EXPECT_EQ((QJsonArray{c.prima, c.ultima}), m.value("rows").toArray());
    EXPECT_EQ(7, m.value("rows_in_file").toInt());
    EXPECT_EQ(c.concluse, m.value("ended").toInt());
    EXPECT_EQ(c.fermate, m.value("stopped").toInt());
    EXPECT_EQ(0, m.value("exit_status").toInt());
    // The manifest holds the bare version, and --version prints it after the program's name, so
    // the two are compared by rebuilding that line.
    EXPECT_EQ("quorvex-calc " + m.value("version").toString().toStdString() + "\n",
              esegui_calc({"--version"}).out);
    // Rows 1, 3 and 7 name office.json, one in each of the three blocks, so each shard lists two
    // inputs: the rooms file first, then the design file. The size is asserted because the lines
    // below index the array.
    const QJsonArray ingressi = m.value("inputs").toArray();
    ASSERT_EQ(2, ingressi.size());
    EXPECT_EQ("the rooms file", ingressi[0].toObject().value("what").toString());
    EXPECT_EQ("a design file of the rooms", ingressi[1].toObject().value("what").toString());
    // The SHA-256 of the file's bytes, as sha256sum gives it.
    EXPECT_EQ(64, ingressi[0].toObject().value("sha256").toString().size());
  }
  // A shard with no row: more shards than rows.
  const auto vuoto = esegui_calc({"--rooms", rooms, "--out", d.path + "/res.json", "--shard", "9/64"});
  // By the same arithmetic as above, 7 * 9 / 64 rounds down to 0, so shard 9 ends before the first
  // row. An empty shard is still a success and still writes a manifest, with no rows in it;
  // otherwise the merge would take it for missing.
  EXPECT_EQ(0, vuoto.status) << vuoto.err;
  EXPECT_TRUE(manifesto(d.path + "/res.9-of-64.manifest.json").value("rows").toArray().isEmpty());
}

// Each refusal of the merge names the shard and why, exits with 2 and writes nothing.
TEST(Merge, RefusesShardsThatAreNotOneRunNamingTheShard) {
  // The three good shards are run once, here; each case spoils its own copy of this folder, so the
  // cases cannot affect one another.
  Cartella base;
  base.scrivi("office.json", ufficio());
  const std::string rooms = base.scrivi("rooms.csv", stanze());
  // Runs one shard inside dir, reading that folder's rooms.csv and expecting success. The cases
  // call it after changing an input, or with more options in altro, to get a shard that is sound
  // by itself but does not belong with the others.
  const auto shard = [](const std::string& dir, int k, int n, std::vector<std::string> altro = {}) {
    std::vector<std::string> args = {"--rooms", dir + "/rooms.csv",
                                     "--out",   dir + "/res.csv",
                                     "--shard", std::to_string(k) + "/" + std::to_string(n)};
    args.insert(args.end(), altro.begin(), altro.end());
    const auto p = esegui_calc(args);
    EXPECT_EQ(0, p.status) << p.err;
  };
  for (int k = 1; k <= 3; ++k) shard(base.path, k, 3);
  const auto file = [](const std::string& dir, int k, int n = 3, const char* suffisso = ".csv") {
    return dir + "/res." + std::to_string(k) + "-of-" + std::to_string(n) + suffisso;
  };
  const auto tutti = [&](const std::string& dir) {
    return std::vector<std::string>{file(dir, 1), file(dir, 2), file(dir, 3)};
  };
  // Replaces the first occurrence only. When the text is not found the test fails here, so a
  // change in how the manifest is laid out does not leave a case running on an unedited file.
  // Binary mode keeps the other bytes as they were.
  const auto sostituisci = [](const std::string& f, const std::string& da, const std::string& a) {
    std::string t = leggi_file(f);
    const auto i = t.find(da);
    EXPECT_NE(std::string::npos, i) << da;
    if (i != std::string::npos) t.replace(i, da.size(), a);
    std::ofstream(f, std::ios::binary) << t;
  };

  // prepara works on the case's own copy of the folder and returns what follows --merge; it runs
  // before the command line is put together, so it may also create or remove files.
  struct Caso {
    const char* nome;
    std::function<std::vector<std::string>(const std::string&)> prepara;  // the merge's arguments
    std::string messaggio;                                                // with DIR for the case's folder
  };
  const Caso casi[] = {
      {"missing",
       [&](const std::string& d) {
         // Shard 2's files are in the folder all the same: the merge goes by the shards it is
         // given, not by what lies beside them.
         return std::vector<std::string>{file(d, 1), file(d, 3)};
       },
       "--merge: shard 2 of 3 is missing (DIR/res.2-of-3.csv and its manifest): run it, then merge"},
      {"repeated",
       [&](const std::string& d) {
         // Shard 2 is named once by its result file and once by its manifest. Both lead to the
         // same manifest, which is why the message shows that path twice.
         auto v = tutti(d);
         v.push_back(file(d, 2, 3, ".manifest.json"));
         return v;
       },
       "--merge: shard 2 of 3 is given twice: DIR/res.2-of-3.manifest.json and DIR/res.2-of-3.manifest.json"},
      {"mixed N",
       [&](const std::string& d) {
         shard(d, 2, 4);
         auto v = tutti(d);
         v.push_back(file(d, 2, 4));
         return v;
       },
       "--merge: shard 2 of 4 (DIR/res.2-of-4.csv) is one of 4 shards, shard 1 of 3 (DIR/res.1-of-3.csv) one "
       "of 3: give the shards of one run"},
      {"another rooms file",
       [&](const std::string& d) {
         // Only row 7 changes, and shard 2 holds rows 3 and 4, so its own rooms are the same as
         // before. The refusal rests on the hash of the whole file.
         std::ofstream(d + "/rooms.csv", std::ios::binary) << stanze("29");
         shard(d, 2, 3);
         return tutti(d);
       },
       "--merge: shard 2 of 3 (DIR/res.2-of-3.csv) read other inputs than shard 1 of 3 (DIR/res.1-of-3.csv): "
       "the rooms file DIR/rooms.csv (SHA-256 "},
      {"another basis",
       [&](const std::string& d) {
         std::ofstream(d + "/office.json", std::ios::binary) << ufficio("33");
         shard(d, 3, 3);
         return tutti(d);
       },
       "--merge: shard 3 of 3 (DIR/res.3-of-3.csv) read other inputs than shard 1 of 3 (DIR/res.1-of-3.csv): "
       "a design file of the rooms DIR/office.json (SHA-256 "},
      {"other options",
       [&](const std::string& d) {
         // The rooms file and the design file keep their bytes here, so the options recorded by
         // the run are all that sets shard 2 apart.
         shard(d, 2, 3, {"--u-medio", "0.5"});
         return tutti(d);
       },
       "--merge: shard 2 of 3 (DIR/res.2-of-3.csv) ran with other options than shard 1 of 3"},
      {"result file changed after its manifest",
       [&](const std::string& d) {
         // The added line has the shape of a result row, but the manifest was written before it
         // and no longer describes the file.
         std::ofstream(file(d, 2), std::ios::app) << "3,x,ok\r\n";
         return tutti(d);
       },
       "--merge: shard 2 of 3 (DIR/res.2-of-3.csv) does not match its manifest DIR/res.2-of-3.manifest.json "
       "(written or changed after it): run the shard again"},
      {"no manifest",
       [&](const std::string& d) {
         fs::remove(file(d, 3, 3, ".manifest.json"));
         return tutti(d);
       },
       "--merge: DIR/res.3-of-3.manifest.json: No such file or directory (each shard's result file needs the "
       "manifest its run wrote beside it)"},
      {"not a manifest",
       [&](const std::string& d) {
         // This is valid JSON with the right program name, and it is still refused: the name alone
         // does not make a shard's manifest.
         std::ofstream(file(d, 3, 3, ".manifest.json")) << "{\"program\": \"quorvex-calc\"}";
         return tutti(d);
       },
       "--merge: DIR/res.3-of-3.manifest.json is not the manifest of a shard of quorvex-calc"},
      {"a shard that did not finish",
       [&](const std::string& d) {
         sostituisci(file(d, 1, 3, ".manifest.json"), "\"exit_status\": 0", "\"exit_status\": 1");
         return tutti(d);
       },
       "--merge: shard 1 of 3 (DIR/res.1-of-3.csv) did not finish (its exit status was 1): run it again"},
      {"a manifest edited",
       [&](const std::string& d) {
         // Shard 3 has three rows, 5 to 7, with 2 ended and 1 stopped. After the edit 1 + 1 no
         // longer makes 3, and the manifest contradicts itself.
         sostituisci(file(d, 3, 3, ".manifest.json"), "\"ended\": 2", "\"ended\": 1");
         return tutti(d);
       },
       "--merge: the manifest DIR/res.3-of-3.manifest.json does not hold together (edited?): run shard 3 of "
       "3 "
       "(DIR/res.3-of-3.csv) again"},
      {"--out of the other format",
       [&](const std::string& d) {
         auto v = tutti(d);
         v.insert(v.end(), {"--out", d + "/whole.json"});
         return v;
       },
       "--merge: --out DIR/whole.json: the shards wrote CSV, so the whole run's file is res.csv"},
      {"--out over a shard",
       [&](const std::string& d) {
         // The output would replace a file that the merge has to read, so it is refused although
         // the path itself could be written.
         auto v = tutti(d);
         v.insert(v.end(), {"--out", file(d, 2)});
         return v;
       },
       "--out DIR/res.2-of-3.csv is the result file of shard 2 of 3 (DIR/res.2-of-3.csv): an output may not "
       "replace what the run reads"},
      {"a folder without manifests",
       [&](const std::string& d) {
         fs::create_directory(d + "/vuota");
         return std::vector<std::string>{d + "/vuota"};
       },
       "--merge: the folder DIR/vuota holds no shard manifest (*.manifest.json)"},
  };
  for (const Caso& c : casi) {
    Cartella d;
    fs::copy(base.path, d.path, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    std::vector<std::string> args = {"--merge"};
    const std::vector<std::string> altri = c.prepara(d.path);
    args.insert(args.end(), altri.begin(), altri.end());
    // Two cases bring their own --out; the others get whole.csv, so that a refusal cannot be put
    // down to a missing output.
    if (std::find(args.begin(), args.end(), "--out") == args.end())
      args.insert(args.end(), {"--out", d.path + "/whole.csv"});
    const auto p = esegui_calc(args);
    std::string atteso = c.messaggio;
    // Replaces DIR wherever it stands, since several messages name more than one file.
    for (std::size_t i; (i = atteso.find("DIR")) != std::string::npos;) atteso.replace(i, 3, d.path);
    EXPECT_EQ(2, p.status) << c.nome << "\n" << p.err;
    EXPECT_NE(std::string::npos, p.err.find(atteso)) << c.nome << "\n" << p.err;
    EXPECT_TRUE(p.out.empty()) << c.nome;
    // Both names are checked because one case asks for whole.json; a refused merge must leave
    // neither behind.
    EXPECT_FALSE(fs::exists(d.path + "/whole.csv")) << c.nome;
    EXPECT_FALSE(fs::exists(d.path + "/whole.json")) << c.nome;
  }

  // A shard run again replaces its files whole, and the merge takes it: a failed task is run again.
  Cartella d;
  fs::copy(base.path, d.path, fs::copy_options::recursive);
  // Stands for what a task cut short leaves behind. The manifest beside it is still the one of the
  // earlier, complete run.
  std::ofstream(file(d.path, 2), std::ios::binary) << "half a file";
  // Shards 1 and 3 were run in the base folder and only this one here, yet the merge below accepts
  // them together: the same bytes read from another folder count as the same input.
  shard(d.path, 2, 3);
  const auto intero = esegui_calc({"--rooms", d.path + "/rooms.csv", "--out", d.path + "/intero.csv"});
  // Given a folder, the merge finds the shards by the manifests in it, so their files need not be
  // listed.
  const auto unito = esegui_calc({"--merge", d.path, "--out", d.path + "/unito.csv"});
  EXPECT_EQ(1, unito.status) << unito.err;  // a room stopped, as in the whole run
  EXPECT_EQ(intero.status, unito.status);
  EXPECT_EQ(intero.out, unito.out);
  EXPECT_EQ(intero.err, unito.err);
  EXPECT_EQ(leggi_file(d.path + "/intero.csv"), leggi_file(d.path + "/unito.csv"));
}

}  // namespace

namespace {

// The merge exits as the whole run: 0 when every room ended, 1 when one stopped; --out a folder takes the
// name the shards were given.
TEST(Merge, ExitsAsTheWholeRunAndWritesIntoAFolder) {
  struct Caso {
    const char* nome;
    std::string rooms;
    int status;
  };
  // Two rooms of stanze() stop, Archivio for its "due" and the last Ufficio, and both are changed
  // so that they end. The lengths 5 and 15 are those of the texts searched for. If stanze()
  // changes and one is no longer found, replace() throws out_of_range and the test fails.
  std::string senza_fermate = stanze();
  senza_fermate.replace(senza_fermate.find(",due,"), 5, ",4,");
  senza_fermate.replace(senza_fermate.find("Ufficio,1,26,50"), 15, "Ufficio,1,26,40");
  const Caso casi[] = {{"a room stops", stanze(), 1}, {"every room ends", senza_fermate, 0}};
  for (const Caso& c : casi) {
    Cartella d;
    d.scrivi("office.json", ufficio());
    const std::string rooms = d.scrivi("rooms.csv", c.rooms);
    const auto intero = esegui_calc({"--rooms", rooms, "--out", d.path + "/intero.json"});
    EXPECT_EQ(c.status, intero.status) << c.nome << "\n" << intero.err;
    // Both shards exit with 0 in both cases, even when a room stops, so the merge can learn of the
    // stop only from the shards' files.
    for (int k = 1; k <= 2; ++k) {
      const auto p =
          esegui_calc({"--rooms", rooms, "--out", d.path + "/res.json", "--shard", std::to_string(k) + "/2"});
      EXPECT_EQ(0, p.status) << c.nome << "\n" << p.err;
    }
    // The folder must exist before the merge, so that --out is taken as a folder and not as the
    // name of a file.
    fs::create_directory(d.path + "/unito");
    // One shard is given by its result file and the other by its manifest: either form will do,
    // and they may be mixed.
    const auto unito = esegui_calc({"--merge", d.path + "/res.1-of-2.json",
                                    d.path + "/res.2-of-2.manifest.json", "--out", d.path + "/unito"});
    EXPECT_EQ(c.status, unito.status) << c.nome << "\n" << unito.err;
    EXPECT_EQ(intero.out, unito.out) << c.nome;
    EXPECT_EQ(intero.err, unito.err) << c.nome;
    // The file is called res.json after the --out of the shards, and it must equal the whole run's
    // file byte for byte although that one was written as intero.json.
    EXPECT_EQ(leggi_file(d.path + "/intero.json"), leggi_file(d.path + "/unito/res.json")) << c.nome;
  }
}

}  // namespace
