// Progress texts and maths: time left, speed with its units, the moving average, and one
// refresh of the status record worked through by hand.
#include "core/filetransfer/transfer_progress.h"

#include <gtest/gtest.h>

namespace qrv {
namespace {

using namespace std::chrono_literals;

// The unit texts the English language file gives these keys.
const TTextMessages& Units() {
  // Static, so the returned reference stays valid; each call passes the same strings to it again.
  static TTextMessages texts;
  // Quoted values keep their leading blank, which puts the space into expectations such as "59 s"
  // and "1 of 4".
  texts.LoadFromStrings({"ftp_days=\" d\"", "ftp_hours=\" h\"", "ftp_minutes=\" min\"",
                         "ftp_seconds=\" s\"", "ftp_b_per_sec=B/s", "ftp_kb_per_sec=KB/s",
                         "ftp_mb_per_sec=MB/s", "ftp_gb_per_sec=GB/s", "ftp_op_copying=Copying",
                         "ftp_op_from=\" of \"",
                         "ftp_op_average_speed=Average speed: %s, time left: %s"});
  return texts;
}

// Every unit from the largest nonzero one down to seconds is written, zeros included: 3700 = 3600
// + 60 + 40 gives "1 h 1 min 40 s", and a negative count reads as 0.
TEST(FormatTimeLeftTest, StartsAtTheFirstUnitThatIsNotZero) {
  const TTextMessages& texts = Units();
  const struct {
    std::int64_t seconds;
    const char* text;
  } cases[] = {
      {0, "0 s"},
      {59, "59 s"},
      {60, "1 min 0 s"},
      {3599, "59 min 59 s"},
      {3600, "1 h 0 min 0 s"},
      {3700, "1 h 1 min 40 s"},
      {86399, "23 h 59 min 59 s"},
      {86400, "1 d 0 h 0 min 0 s"},
      {90061, "1 d 1 h 1 min 1 s"},
      {864000, "10 d 0 h 0 min 0 s"},
      {-5, "0 s"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.seconds);
    EXPECT_EQ(FormatTimeLeft(c.seconds, texts), c.text);
  }
}

// Units change at 1024, 1048576 and 1073741824; bytes stay whole and larger units take two
// decimals, so 1048575 / 1024 = 1023.999 shows as "1024.00 KB/s".
TEST(FormatSpeedTest, ChoosesTheUnitByRange) {
  const TTextMessages& texts = Units();
  const struct {
    std::int64_t speed;
    const char* text;
  } cases[] = {
      {0, "0 B/s"},
      {1023, "1023 B/s"},
      {1024, "1.00 KB/s"},
      {1536, "1.50 KB/s"},
      {1048575, "1024.00 KB/s"},
      {1048576, "1.00 MB/s"},
      {157286400, "150.00 MB/s"},
      {1073741823, "1024.00 MB/s"},
      {1073741824, "1.00 GB/s"},
      {5368709120, "5.00 GB/s"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.speed);
    EXPECT_EQ(FormatSpeed(c.speed, texts), c.text);
  }
  EXPECT_EQ(FormatSpeed(1536, texts, {",", "."}), "1,50 KB/s") << "the user's decimal separator";
}

TEST(SpeedAverageTest, AveragesTheLastElevenSamples) {
  SpeedAverage average;
  EXPECT_EQ(average.Add(100), 100);
  EXPECT_EQ(average.Add(200), 150);
  EXPECT_EQ(average.Add(0), 100);
  for (int i = 0; i < 8; ++i)
    average.Add(0);
  // The window holds 100, 200 and nine zeros; this twelfth sample drops 100, and 1300 / 11 =
  // 118.18 truncates to 118.
  EXPECT_EQ(average.Add(1100), 118) << "(200 + 1100) / 11: the first sample (100) dropped out";
  // The window is now nine zeros, 1100 and -10000, a sum of -8900 that is clamped.
  EXPECT_EQ(average.Add(-10'000), 0) << "never below 0";
}

TEST(PercentTest, StaysInRangeWhateverTheServerSends) {
  // Results truncate: 1 of 3 gives 33; a part above the total clamps to 100, and a zero total or a
  // negative part gives 0.
  EXPECT_EQ(Percent(1, 3), 33);
  EXPECT_EQ(Percent(3, 3), 100);
  EXPECT_EQ(Percent(4, 3), 100);
  EXPECT_EQ(Percent(5, 0), 0);
  EXPECT_EQ(Percent(-5, 10), 0);
  // INT64_MAX / 2 times 100 would overflow int64, so 49 shows the ratio is found without that
  // product.
  EXPECT_EQ(Percent(INT64_MAX / 2, INT64_MAX), 49);
}

TEST(TransferProgressTest, ARefreshFillsTheStatusRecord) {
  const TTextMessages& texts = Units();
  const auto start = TransferProgress::Clock::time_point{};
  TransferProgress progress(texts, {}, start);
  progress.SetTotals(10 * 1048576, 4);
  progress.FileDone(4 * 1048576);         // one file of 4 MiB already done
  progress.SetCurrentBytes(2 * 1048576);  // 2 MiB of the second
  TQRVStatusMessage status;
  status.LogMessageText = "left over";
  progress.Refresh(start + 1000ms, "C:\\src\\b.bin", "/dl/b.bin", 4 * 1048576, status);
  // 2 MiB in one second; 10 - 4 - 2 = 4 MiB left at 2 MiB/s.
  EXPECT_EQ(status.ActionText, "Copying");
  EXPECT_EQ(status.SourceText, "C:\\src\\b.bin");
  EXPECT_EQ(status.DestText, "/dl/b.bin");
  EXPECT_EQ(status.InfoText, "Average speed: 2.00 MB/s, time left: 2 s");
  // Position1 is the current file's share, 2 of 4 MiB; Position2 counts only finished files, 4 of
  // 10 MiB, not the 6 MiB moved so far.
  EXPECT_EQ(status.Position1, 50);
  EXPECT_EQ(status.Position2, 40u);
  EXPECT_EQ(status.TotalCount, "1 of 4");
  EXPECT_EQ(status.LogMessageText, "") << "the record is cleared first";

  // A new file began: the delta is its bytes alone; the average holds both samples.
  progress.FileDone(4 * 1048576);
  progress.SetCurrentBytes(1048576);
  progress.Refresh(start + 2000ms, "a", "b", 0, status);
  // (2 + 1) / 2 = 1.5 MiB/s, and 10 - 8 - 1 = 1 MiB left takes 0.67 s, shown as 0 s.
  EXPECT_EQ(status.InfoText, "Average speed: 1.50 MB/s, time left: 0 s");
  EXPECT_EQ(status.Position1, 0) << "a file of size 0";
  // Each FileDone call raises the first number of TotalCount.
  EXPECT_EQ(status.TotalCount, "2 of 4");

  progress.Refresh(start + 2000ms, "a", "b", 0, status);
  EXPECT_EQ(status.InfoText, "Average speed: 0 B/s, time left: 0 s") << "no time passed";

  progress.Final(status);
  // Final blanks both names to one space, fills the file bar and leaves the total bar at the 8 of
  // 10 MiB finished.
  EXPECT_EQ(status.SourceText, " ");
  EXPECT_EQ(status.DestText, " ");
  EXPECT_EQ(status.Position1, 100);
  EXPECT_EQ(status.Position2, 80u);
  EXPECT_EQ(status.InfoText, "");
}

TEST(TransferProgressTest, TotalBytesZeroCountAsOne) {
  const TTextMessages& texts = Units();
  TransferProgress progress(texts, {}, {});
  progress.SetTotals(0, 1);
  // A zero total is stored as 1, so percentages divide by 1 and 0 finished bytes give 0.
  EXPECT_EQ(progress.TotalBytes(), 1);
  progress.FileDone(0);
  TQRVStatusMessage status;
  progress.Final(status);
  EXPECT_EQ(status.Position2, 0u);
  EXPECT_EQ(status.TotalCount, "1 of 1");
}

}  // namespace
}  // namespace qrv
