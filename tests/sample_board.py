"""The bundled sample board (examples/board) made into a board directory
for the nightly job's tests: its CSV sheets built into record files by
bbsrec, its text files copied, and an empty zara6/ for welcomer's batch."""

import os
import shutil
import subprocess

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def copy_sample_board(build, board):
    bbsrec = os.path.join(build, "bin", "bbsrec")
    os.makedirs(os.path.join(board, "zara6"))
    sample = os.path.join(ROOT, "examples", "board")
    for name in os.listdir(sample):
        source = os.path.join(sample, name)
        if name.endswith(".csv"):
            subprocess.run([bbsrec, "build", source,
                            os.path.join(board, name[:-4])],
                           check=True, stderr=subprocess.DEVNULL)
        else:
            shutil.copy(source, board)
