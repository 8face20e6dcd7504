#include "snapshot_runner.h"

#include <gtest/gtest.h>

namespace {
// Far beyond any --timeout the tests pass, so a hang shows as a failure of its own.
constexpr std::chrono::seconds kSnapshotLimit { 60 };
} // namespace

std::unique_ptr<ChildProcess> startSnapshot(
    const std::vector<std::string>& args, const std::vector<std::string>& env)
{
    SpawnOptions options { .argv = { TREVALO_SNAPSHOT }, .env = env };
    options.argv.insert(options.argv.end(), args.begin(), args.end());
    return std::make_unique<ChildProcess>(options);
}

SnapshotRun finishSnapshot(ChildProcess& snapshot)
{
    std::optional<int> status = snapshot.waitForExit(kSnapshotLimit);
    EXPECT_TRUE(status) << "trevalo-snapshot still runs after " << kSnapshotLimit.count() << " s";
    return { status.value_or(-1), snapshot.output() };
}

SnapshotRun runSnapshot(const std::vector<std::string>& args)
{
    return finishSnapshot(*startSnapshot(args));
}
