#pragma once
// TcopyFile: a non-visual component that copies one file (the origin) to
// another (the destination) in blocks of 64000 bytes through one buffer, can
// ask before it replaces an existing destination, and records the outcome of
// the copy in ErrorCode:
//
//     0    the destination holds a copy of the origin
//     2    the origin does not exist (or is a folder); nothing was touched
//     32   origin and destination are the same file; nothing was touched
//     100  a read delivered fewer bytes than asked for
//     101  a write took fewer bytes than given
//     103  a transfer or the size query met a file that did not open
//     206  the origin's name is longer than the file layer holds, whether or
//          not a file has it; nothing was touched
//     else the system's code of the last failing file step
//
// Execute raises only these: the failure of the warning box when it cannot
// be shown (its window not made; nothing touched), EOutOfMemory (no buffer;
// nothing touched) and the EInOutError of closing a file that never opened,
// after ErrorCode is set. What the box's own loop dispatches while it is open
// fails into the application's error box, not out of Execute.

#include "ui/Component.h"

#include <cstdint>
#include <string>

class TcopyFile : public TComponent {
  public:
    QD_CLASS_NAME(TcopyFile)

    static constexpr std::uint32_t kBlockSize = 64000;

    explicit TcopyFile(TComponent* AOwner);
    ~TcopyFile() override = default;

    // Fields in their declared order; Forigin, Fdestination and Warning are
    // published under these names. Paths are used exactly as given.
    std::string Fdestination;
    std::string Forigin;
    bool Warning = true; // ask before replacing an existing destination
    int ErrorCode = 0;   // the outcome of the last Execute; not published

    // Where the component sits on the design surface; stored by layouts,
    // without effect at run time.
    int DesignLeft = 0;
    int DesignTop = 0;

    void Execute();

    const PropertyTable& Properties() const override;
    static const PropertyTable& ClassProperties();
};

// How a size splits into whole blocks and a remainder; every transfer moves
// kBlockSize bytes except a final one of `remainder` bytes when it is not 0.
struct TBlockPlan {
    std::uint64_t wholeBlocks;
    std::uint32_t remainder;
};
TBlockPlan PlanBlocks(std::int64_t size);

// Makes TcopyFile known to the layout reader.
void RegisterCopyFileComponent();
