#!/usr/bin/python3
"""Runs bench_registration and its peers on the same pairs in one session and prints the ratios
and errors:
- 3D: a 128^3 pair related by a known rigid motion; Tarvel's Init to the end of Run6 beside
  elastix's two Euler set-ups (adaptive stochastic gradient descent and Powell, 3 levels); target:
  faster than the faster set-up's own optimisation time, errors no larger.
- 2D: a 512^2 pair turned 4 degrees and shifted (5.3, -3.7) px; cRigidReg beside OpenCV's
  findTransformECC (Euclidean, 200 iterations, 1e-6, one thread), the two run in turn seven
  times, each run after one untimed; target: within 1.5 x ECC's time by best and by median,
  errors within 0.05 px / 0.05 degrees.
- Views of a 256^3 preview through a turned pose: mode 0 within one 60 Hz frame and 1.2 x
  ResliceRotated; mode 1 at least 10 x faster than scipy affine_transform + numpy max.
Errors of both sides alike: the angle of the residual rotation and the distance of the mapped
centre.

usage: peers_registration.py BENCH_REGISTRATION_PROGRAM
"""
import json
import os
import re
import subprocess
import sys
import tempfile
import time

import cv2
import numpy as np
from scipy import ndimage
from scipy.spatial.transform import Rotation

import peer_timing

MOTION_3D = (np.array([4.2, -3.1, 2.5]), [12.0, 8.0, -6.0])  # shift (voxels), ZXZ degrees
MOTION_2D = (4.0, 5.3, -3.7)  # degrees, shift x, shift y
RUNS_2D = 7


def ellipsoids(n, specs, sigma):
    z, y, x = np.ogrid[0:n, 0:n, 0:n]
    img = np.full((n, n, n), 20.0, np.float32)
    for cx, cy, cz, a, b, c, v in specs:
        img[((x - cx) / a) ** 2 + ((y - cy) / b) ** 2 + ((z - cz) / c) ** 2 <= 1] = v
    return ndimage.gaussian_filter(img, sigma)


def write_pair_3d(folder):
    n = 128
    s = n / 96.0
    specs = [(48, 48, 48, 34, 26, 20, 90), (38, 52, 44, 10, 14, 8, 200), (60, 40, 54, 8, 6, 12, 160),
             (50, 62, 40, 6, 6, 6, 250), (44, 36, 56, 12, 5, 7, 130)]
    ref = ellipsoids(n, [tuple(v * s for v in e[:6]) + (e[6],) for e in specs], 2.0)
    t, angles = MOTION_3D
    R = Rotation.from_euler('ZXZ', angles, degrees=True).as_matrix()
    C = np.array([n / 2.0] * 3)
    P = np.eye(3)[::-1]  # (x, y, z) <-> (z, y, x)
    tar = ndimage.affine_transform(ref, P @ R.T @ P, offset=P @ (C + t - R.T @ C), order=1,
                                   mode='constant', cval=20.0)
    for name, vol in (('ref128', ref), ('tar128', tar)):
        np.clip(np.rint(vol), 0, 255).astype(np.uint8).tofile(os.path.join(folder, name + '.raw'))
        with open(os.path.join(folder, name + '.mhd'), 'w') as f:
            f.write('ObjectType = Image\nNDims = 3\nDimSize = %d %d %d\nElementSpacing = 1 1 1\n'
                    'Offset = 0 0 0\nElementType = MET_UCHAR\nElementDataFile = %s.raw\n'
                    % (n, n, n, name))
    return R, t, C


def write_pair_2d(folder):
    n = 512
    y, x = np.mgrid[0:n, 0:n].astype(np.float64)
    img = np.full((n, n), 30.0)
    for cx, cy, a, b, th, v in [(256, 240, 180, 120, 0.3, 90), (200, 200, 60, 36, 1.1, 200),
                                (320, 300, 44, 70, -0.4, 150), (280, 160, 24, 24, 0, 240),
                                (180, 340, 50, 20, 0.7, 60)]:
        u = (x - cx) * np.cos(th) + (y - cy) * np.sin(th)
        w = -(x - cx) * np.sin(th) + (y - cy) * np.cos(th)
        img[(u / a) ** 2 + (w / b) ** 2 <= 1] = v
    ref = ndimage.gaussian_filter(img, 3.0)
    angle, sx, sy = MOTION_2D
    c, s = np.cos(np.deg2rad(angle)), np.sin(np.deg2rad(angle))
    centre = np.array([(n - 1) / 2.0] * 2)
    mt = np.array([[c, s], [-s, c]])
    tar = ndimage.affine_transform(ref, mt, offset=centre + np.array([sy, sx]) - mt @ centre,
                                   order=1, mode='constant', cval=30.0)
    ref8 = np.clip(np.rint(ref), 0, 255).astype(np.uint8)
    tar8 = np.clip(np.rint(tar), 0, 255).astype(np.uint8)
    ref8.tofile(os.path.join(folder, 'ref512.raw'))
    tar8.tofile(os.path.join(folder, 'tar512.raw'))
    return ref8, tar8


def write_preview(folder):
    n = 256
    s = n / 96.0
    specs = [(48, 48, 48, 34, 26, 20, 90), (38, 52, 44, 10, 14, 8, 200), (60, 40, 54, 8, 6, 12, 160)]
    vol = ellipsoids(n, [tuple(v * s for v in e[:6]) + (e[6],) for e in specs], 1.0)
    vol = np.clip(np.rint(vol), 0, 255).astype(np.uint8)
    vol.tofile(os.path.join(folder, 'preview256.raw'))
    return vol


def elastix_params(optimizer):
    common = """(FixedInternalImagePixelType "float")
(MovingInternalImagePixelType "float")
(FixedImageDimension 3)
(MovingImageDimension 3)
(UseDirectionCosines "true")
(Registration "MultiResolutionRegistration")
(Interpolator "BSplineInterpolator")
(ResampleInterpolator "FinalBSplineInterpolator")
(Resampler "DefaultResampler")
(FixedImagePyramid "FixedSmoothingImagePyramid")
(MovingImagePyramid "MovingSmoothingImagePyramid")
(Transform "EulerTransform")
(Metric "AdvancedMeanSquares")
(AutomaticScalesEstimation "true")
(AutomaticTransformInitialization "false")
(HowToCombineTransforms "Compose")
(NumberOfResolutions 3)
(BSplineInterpolationOrder 1)
(FinalBSplineInterpolationOrder 1)
(DefaultPixelValue 0)
(WriteResultImage "false")
"""
    if optimizer == 'ASGD':
        return common + """(Optimizer "AdaptiveStochasticGradientDescent")
(MaximumNumberOfIterations 500)
(ImageSampler "RandomCoordinate")
(NumberOfSpatialSamples 4096)
(NewSamplesEveryIteration "true")
"""
    return common + """(Optimizer "Powell")
(MaximumNumberOfIterations 200)
(ValueTolerance 0.000001)
(StepLength 1.0)
(StepTolerance 0.0001)
(ImageSampler "Full")
"""


def euler_itk(rx, ry, rz):
    """ITK's Euler3DTransform matrix (Z X Y order)."""
    cx, sx, cy, sy, cz, sz = np.cos(rx), np.sin(rx), np.cos(ry), np.sin(ry), np.cos(rz), np.sin(rz)
    Rx = np.array([[1, 0, 0], [0, cx, -sx], [0, sx, cx]])
    Ry = np.array([[cy, 0, sy], [0, 1, 0], [-sy, 0, cy]])
    Rz = np.array([[cz, -sz, 0], [sz, cz, 0], [0, 0, 1]])
    return Rz @ Rx @ Ry


def errors(R, mapped_centre, R_true, true_centre):
    residual = Rotation.from_matrix(R.T @ R_true).magnitude() * 180 / np.pi
    return residual, float(np.linalg.norm(mapped_centre - true_centre))


def run_elastix(folder, optimizer, R_true, t_true, C):
    out = os.path.join(folder, 'elastix_' + optimizer)
    os.makedirs(out, exist_ok=True)
    pfile = os.path.join(folder, optimizer + '.txt')
    with open(pfile, 'w') as f:
        f.write(elastix_params(optimizer))
    start = time.perf_counter()
    subprocess.run(['elastix', '-f', os.path.join(folder, 'ref128.mhd'), '-m',
                    os.path.join(folder, 'tar128.mhd'), '-p', pfile, '-out', out],
                   check=True, stdout=subprocess.DEVNULL)
    wall = time.perf_counter() - start
    log = open(os.path.join(out, 'elastix.log')).read()
    spent = sum(float(v) for v in re.findall(
        r'Time spent in resolution \d+ \(ITK initiali[sz]ation and iterat\w*\): ([\d.]+) s', log))
    tp = open(os.path.join(out, 'TransformParameters.0.txt')).read()
    p = [float(v) for v in re.search(r'\(TransformParameters ([^)]*)\)', tp).group(1).split()]
    c = np.array([float(v) for v in re.search(r'\(CenterOfRotationPoint ([^)]*)\)', tp).group(1).split()])
    R = euler_itk(*p[:3])
    mapped = R @ (C - c) + c + np.array(p[3:6])
    true_centre = C + R_true @ (C - C - t_true)
    return spent, wall, errors(R, mapped, R_true, true_centre)


def compare_2d(run_bench, ref512, tar512):
    """cRigidReg beside findTransformECC, one run of each in turn; run_bench(pattern) runs the
    benchmark program's benchmarks that match."""
    n = 512
    centre = np.array([(n - 1) / 2.0] * 2)
    angle, sx, sy = MOTION_2D

    def tq_map(a, shx, shy, p):
        c, s = np.cos(np.deg2rad(a)), np.sin(np.deg2rad(a))
        M = np.array([[c, s], [-s, c]])
        return centre + M @ (p - centre - np.array([shx, shy]))

    true_mid = tq_map(angle, sx, sy, centre)
    cv2.setNumThreads(1)
    criteria = (cv2.TERM_CRITERIA_COUNT | cv2.TERM_CRITERIA_EPS, 200, 1e-6)
    found = {}

    def tarvel_run():
        found['tarvel'] = run_bench('^BM_Register2D512/')['BM_Register2D512']
        return found['tarvel']['real_time']

    def ecc_run():
        start = time.perf_counter()
        _, found['ecc'] = cv2.findTransformECC(
            ref512.astype(np.float32), tar512.astype(np.float32), np.eye(2, 3, dtype=np.float32),
            cv2.MOTION_EUCLIDEAN, criteria, None, 1)
        return (time.perf_counter() - start) * 1000.0

    ecc_run()  # untimed, as the benchmark's first run
    (tq_best, tq_median), (ecc_best, ecc_median) = peer_timing.alternated_ms(
        [tarvel_run, ecc_run], RUNS_2D)
    b2, w = found['tarvel'], found['ecc']
    ecc_angle = np.degrees(np.arctan2(w[1, 0], w[0, 0]))
    ecc_mid = w[:, :2] @ centre + w[:, 2]
    tq_mid = tq_map(b2['angle'], b2['sx'], b2['sy'], centre)
    print('2D 512^2 (%d runs each, in turn): Tarvel best %.1f ms, median %.1f, angle err %.4f deg, '
          'centre err %.4f px; ECC best %.1f ms, median %.1f, angle err %.4f deg, centre err '
          '%.4f px; Tarvel/ECC time by best %.2f, by median %.2f (target <= 1.5)'
          % (RUNS_2D, tq_best, tq_median, abs(b2['angle'] - angle),
             np.linalg.norm(tq_mid - true_mid), ecc_best, ecc_median, abs(-ecc_angle - angle),
             np.linalg.norm(ecc_mid - true_mid), tq_best / ecc_best, tq_median / ecc_median))


def main():
    program = sys.argv[1]
    with tempfile.TemporaryDirectory() as folder:
        R_true, t_true, C = write_pair_3d(folder)
        ref512, tar512 = write_pair_2d(folder)
        preview = write_preview(folder)
        env = dict(os.environ, TARVEL_REG_PAIR=folder)

        def run_bench(pattern):
            result = subprocess.run([program, '--benchmark_format=json',
                                     '--benchmark_filter=' + pattern], env=env, check=True,
                                    capture_output=True, text=True)
            return {b['name'].split('/iterations')[0].split('/real_time')[0]: b
                    for b in json.loads(result.stdout)['benchmarks']}

        bench = run_bench('-BM_Register2D512')

        # 3D: Tarvel beside elastix's two set-ups.
        b3 = bench['BM_Register3D128']
        tq_ms = b3['real_time']
        R = Rotation.from_euler('ZXZ', [b3['alpha'], b3['beta'], b3['gamma']], degrees=True).as_matrix()
        t = np.array([b3['sx'], b3['sy'], b3['sz']])
        true_centre = C + R_true @ (-t_true)
        tq_err = errors(R, C + R @ (-t), R_true, true_centre)
        print('3D 128^3: Tarvel Init..Run6 %.0f ms, residual %.3f deg, centre %.3f vox'
              % (tq_ms, tq_err[0], tq_err[1]))
        best = None
        for optimizer in ('ASGD', 'Powell'):
            try:
                spent, wall, err = run_elastix(folder, optimizer, R_true, t_true, C)
            except (subprocess.CalledProcessError, AttributeError, FileNotFoundError) as e:
                print('  elastix %s failed: %s' % (optimizer, e))
                continue
            print('  elastix %-6s optimisation %.0f ms (wall %.0f ms), residual %.3f deg, centre %.3f vox;'
                  ' Tarvel/elastix time %.2f' % (optimizer, spent * 1000, wall * 1000, err[0], err[1],
                                                 tq_ms / (spent * 1000)))
            if best is None or spent < best[0]:
                best = (spent, err, optimizer)
        if best:
            print('  target: faster than %s (%.2f x its time) with errors no larger: %s'
                  % (best[2], tq_ms / (best[0] * 1000),
                     'met' if tq_ms < best[0] * 1000 and tq_err[0] <= max(best[1][0], 1e-9)
                     and tq_err[1] <= best[1][1] else 'not met'))

        compare_2d(run_bench, ref512, tar512)

        # Views of the 256^3 preview.
        mode0 = bench['BM_ExtractViews256/0']['real_time']
        mode1 = bench['BM_ExtractViews256/1']['real_time']
        reslice = bench['BM_ResliceRotated256']['real_time']
        R = Rotation.from_euler('ZXZ', [20, 15, -10], degrees=True).as_matrix()
        P = np.eye(3)[::-1]
        Cp = np.array([128.0] * 3)
        best_mip = float('inf')
        for _ in range(2):
            start = time.perf_counter()
            turned = ndimage.affine_transform(preview, P @ R @ P, offset=P @ (Cp - R @ Cp), order=1)
            turned.max(axis=0), turned.max(axis=1), turned.max(axis=2)
            best_mip = min(best_mip, time.perf_counter() - start)
        print('Views 256^3: mode 0 %.2f ms (frame 16.7 ms), ResliceRotated %.2f ms, ratio %.2f '
              '(target <= 1.2); mode 1 %.1f ms, scipy+numpy %.1f ms, speed-up %.1f x (target >= 10)'
              % (mode0, reslice, mode0 / reslice, mode1, best_mip * 1000, best_mip * 1000 / mode1))


if __name__ == '__main__':
    main()
