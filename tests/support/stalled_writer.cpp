// trevalo-stalled-writer STATUS: for the output streams' tests, run on a terminal that the test
// has paused. Once a line comes on standard input, it writes more than the terminal takes on
// both streams, waits until a writer of the streams is blocked in poll or writev, and then
// calls exit(STATUS); 101 when no writer blocked, 2 for a wrong command line.
#include "output_streams.h"

#include <chrono>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <string>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace {

// Whether number is a system call a writer may block in: poll (ppoll where the machine has no
// poll of its own, as arm64) or writev.
bool mayBlockIn(long number)
{
#ifdef SYS_poll
    if (number == SYS_poll)
        return true;
#endif
    return number == SYS_ppoll || number == SYS_writev;
}

// True when another thread of this process is blocked inside poll or writev.
bool aWriterWaits()
{
    const std::string self = std::to_string(gettid());
    DIR* tasks = opendir("/proc/self/task");
    bool waits = false;
    while (dirent* task = tasks ? readdir(tasks) : nullptr) {
        std::ifstream syscall(std::string("/proc/self/task/") + task->d_name + "/syscall");
        long number = -1;
        waits = waits || (task->d_name != self && syscall >> number && mayBlockIn(number));
    }
    if (tasks)
        closedir(tasks);
    return waits;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    for (char c; read(STDIN_FILENO, &c, 1) == 1 && c != '\n';) { }
    printOutput("%s\n", std::string(8000, 'x').c_str());
    printError("and standard error behind it\n");
    for (int i = 0; i < 1000 && !aWriterWaits(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (!aWriterWaits())
        return 101;
    exit(atoi(argv[1]));
}
