#!/usr/bin/python3
"""Runs bench_reg3d_work on the 128^3 pair of peers_registration.py (a known rigid motion) and
prints, from the same run:
- the 3D registration panel's true-3D run beside Init to the end of Run6 alone on the same
  previews (target: within 1.2 x), with the errors of both and of the pseudo-3D run on the same
  pair (the angle of the residual rotation, the distance of the mapped volume centre);
- "Load" of two 256-slice 512^2 16-bit series beside the two LoadFromDisk calls alone (target:
  within 1.3 x).
Each benchmark is one run, repeated in random order among the others' (5 times for the
registrations, 15 for the loads), and the medians are compared.

usage: peers_reg3d_work.py BENCH_REG3D_WORK_PROGRAM
"""
import json
import os
import subprocess
import sys
import tempfile

import numpy as np
from scipy.spatial.transform import Rotation

from peers_registration import errors, write_pair_3d


def pose_errors(bench, R_true, t_true, C):
    R = Rotation.from_euler('ZXZ', [bench['alpha'], bench['beta'], bench['gamma']],
                            degrees=True).as_matrix()
    t = np.array([bench['sx'], bench['sy'], bench['sz']])
    return errors(R, C + R @ (-t), R_true, C + R_true @ (-t_true))


def medians(program, folder, pattern, repetitions):
    """The median time and counters of each benchmark matching `pattern`, its runs repeated in
    random order among the others'."""
    out = os.path.join(folder, 'tarvel.json')
    subprocess.run([program, '--benchmark_filter=' + pattern, '--benchmark_out=' + out,
                    '--benchmark_out_format=json', '--benchmark_repetitions=%d' % repetitions,
                    '--benchmark_enable_random_interleaving=true'],
                   env=dict(os.environ, TARVEL_REG_PAIR=folder), check=True, capture_output=True,
                   text=True)
    with open(out) as f:
        return {b['run_name'].split('/')[0]: b for b in json.load(f)['benchmarks']
                if b.get('aggregate_name') == 'median'}


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    with tempfile.TemporaryDirectory() as folder:
        R_true, t_true, C = write_pair_3d(folder)
        median = medians(sys.argv[1], folder, 'True3D|Run6|Pseudo3D', 5)
        median.update(medians(sys.argv[1], folder, 'OnLoad|TwoLoadFromDisk', 15))
    print('3D registration panel, 128^3 pair; median of 5 runs in random order, ms')
    for name in ('BM_RegisterTrue3D', 'BM_Run6Alone', 'BM_RegisterPseudo3D'):
        if name not in median:
            print('  %-18s skipped' % name[3:])
            continue
        residual, centre = pose_errors(median[name], R_true, t_true, C)
        print('  %-18s %9.1f   residual %.3f deg, centre %.3f vox'
              % (name[3:], median[name]['real_time'], residual, centre))

    def ratio(panel, alone, target, text):
        if panel in median and alone in median:
            r = median[panel]['real_time'] / median[alone]['real_time']
            print('%s: %.1f / %.1f ms = %.3f (target <= %.1f: %s)'
                  % (text, median[panel]['real_time'], median[alone]['real_time'], r, target,
                     'met' if r <= target else 'not met'))

    ratio('BM_RegisterTrue3D', 'BM_Run6Alone', 1.2, 'RegisterTrue3D / Run6 alone')
    ratio('BM_OnLoad', 'BM_TwoLoadFromDisk', 1.3,
          'OnLoad / two LoadFromDisk (two 256-slice 512^2 16-bit series, median of 15)')
    if 'BM_OnLoad' in median:
        print('  previews %d voxels wide (iPreviewDim 256, both sides in the memory budget)'
              % median['BM_OnLoad']['preview'])


if __name__ == '__main__':
    main()
