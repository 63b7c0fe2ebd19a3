// One run shared by the processes of an MPI job (mpirun -n K wavix ...).
//
// The first process (rank 0) is the program the user sees: it reads the console and the
// deck, writes standard output and every file. It hands the deck's text to the others,
// which run the same deck with the console input ended and their console and files
// discarded (their files go to a private temporary directory, removed at the end). The
// costly work is shared: the positions of a transmitter grid, or the blocks of receivers of
// a single transmitter, are dealt out on request; what each leaves comes back to the first
// process, which writes it in order, as a one-process run writes it.
//
// Only this module calls MPI; it is built with -DWAVIX_MPI=ON.
#pragma once

#include "driver/command_line.h"
#include "io/console.h"

namespace CLUSTER {

// MPI for the life of the program: started when the job is made, ended when it goes.
class JOB {
  public:
    JOB(int& argc, char**& argv);
    ~JOB();
    JOB(const JOB&) = delete;
    JOB& operator=(const JOB&) = delete;

    // True on the process that talks to the user (rank 0). The others have their standard
    // streams silenced from the start.
    bool first() const { return rank_ == 0; }

    // Runs the deck as WAVIX::RUN does, shared by every process of the job. Returns the
    // exit status of the run on every process.
    int RUN(CONSOLE::Console& console, const COMMAND_LINE::Options& options);

  private:
    int rank_ = 0;
    int size_ = 1;
    bool threads_ = false;  // MPI may be called from a second thread (not at the same time)
};

}  // namespace CLUSTER
