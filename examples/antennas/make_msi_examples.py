#!/usr/bin/env python3
"""Writes the two example antenna files of this folder in the MSI/Planet text format.

dipole.msi: a vertical half-wave dipole, an omni: the horizontal cut 0 dB all round, the
vertical cut -20 log10|cos(pi/2 cos(theta)) / sin(theta)| with theta from the dipole's
axis (the vertical cut's angle v is measured down from the horizon, so cos(theta) =
-sin(v)); 100 dB straight up and down, where the dipole radiates nothing. Gain 2.15 dBi.

patch.msi: a ceiling patch whose beam is cos^1.6 of the angle from boresight (directivity
7 dBi), nothing deeper than the front-to-back ratio of 20 dB. Both cuts have that shape: the
file describes the patch by its boresight (both cuts' 0), not in the ceiling frame that
vendors of ceiling access points use.

Run it in this folder: python3 make_msi_examples.py
The solution files beside them are converted with
    wavix-pattern dipole.msi --mount wall -o dipole.sol
    wavix-pattern patch.msi --mount ceiling --frame boresight -o ../patch.sol
"""
import math


def dipole_attenuation(v_deg):
    v = math.radians(v_deg)
    sin_theta = abs(math.cos(v))
    if sin_theta < 1e-9:
        return 100.0
    pattern = math.cos(math.pi / 2 * math.sin(v)) / sin_theta
    return min(100.0, -20 * math.log10(pattern))


def patch_attenuation(angle_deg, exponent=1.6, front_to_back=20.0):
    c = math.cos(math.radians(angle_deg))
    if c <= 0:
        return front_to_back
    return min(front_to_back, -10 * exponent * math.log10(c))


def write(name, header, horizontal, vertical):
    with open(name, "w") as f:
        for key, value in header:
            f.write(f"{key} {value}\n")
        f.write("HORIZONTAL 360\n")
        for a in range(360):
            f.write(f"{a} {horizontal(a) + 0.0:.2f}\n")
        f.write("VERTICAL 360\n")
        for a in range(360):
            f.write(f"{a} {vertical(a) + 0.0:.2f}\n")


write("dipole.msi",
      [("NAME", "WAVIX example half-wave dipole"), ("MAKE", "WAVIX project"),
       ("FREQUENCY", "2400"), ("H_WIDTH", "360"), ("V_WIDTH", "78"),
       ("FRONT_TO_BACK", "0"), ("GAIN", "2.15 dBi"), ("TILT", "MECHANICAL"),
       ("POLARIZATION", "V"),
       ("COMMENT", "Written from the closed form of the half-wave dipole, axis vertical")],
      lambda a: 0.0, dipole_attenuation)

write("patch.msi",
      [("NAME", "WAVIX example ceiling patch"), ("MAKE", "WAVIX project"),
       ("FREQUENCY", "2400"), ("H_WIDTH", "102"), ("V_WIDTH", "102"),
       ("FRONT_TO_BACK", "20"), ("GAIN", "7.0 dBi"), ("TILT", "MECHANICAL"),
       ("POLARIZATION", "V"),
       ("COMMENT", "cos^1.6 beam about boresight, 20 dB front-to-back; for a ceiling "
                   "mount, described by its boresight: --frame boresight")],
      patch_attenuation, patch_attenuation)
