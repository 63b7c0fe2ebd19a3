// Double-precision references for wall coefficients, written independently of the
// program's recursions: Fresnel coefficients of a half-space and the characteristic
// (transfer) matrix of a stack of layers between two free-space half-spaces.
//
// Time factor e^{+jwt}; a lossy layer has eps = eps' - j eps''. The parallel reflection
// is given in the sign convention of the half-space formula
//   r_par = (eps cos - S) / (eps cos + S),   S = sqrt(eps - sin^2),
// so that r_par = -r_perp at normal incidence.
#pragma once

#include <cmath>
#include <complex>
#include <vector>

namespace slab_reference {

using cd = std::complex<double>;

struct Layer {
    cd eps;
    double mu = 1.0;
    double thickness = 0.0;  // m
};

struct Coefficients {
    cd r_perp, r_par;  // reflected field / incident field at the entry face
    cd t_perp, t_par;  // field at the exit face / incident field at the entry face
};

// sigma / (w eps0) for sigma in S/m at f in MHz.
inline double loss_term(double sigma, double freq_mhz) {
    const double eps0 = 8.854187817e-12;
    const double pi = 3.14159265358979323846;
    return sigma / (2.0 * pi * freq_mhz * 1e6 * eps0);
}

inline cd fresnel_perp(cd eps, double theta) {
    const double c = std::cos(theta), s = std::sin(theta);
    const cd root = std::sqrt(eps - s * s);
    return (c - root) / (c + root);
}

inline cd fresnel_par(cd eps, double theta) {
    const double c = std::cos(theta), s = std::sin(theta);
    const cd root = std::sqrt(eps - s * s);
    return (eps * c - root) / (eps * c + root);
}

// Characteristic matrix of the whole stack, for both polarisations, with the tilted
// admittances Y_perp = K / mu and Y_par = eps / K, K = sqrt(mu eps - sin^2), and
// M_layer = [[cos d, j sin d / Y], [j Y sin d, cos d]], d = k0 h K.
inline Coefficients stack(const std::vector<Layer>& layers, double k0, double theta) {
    const cd j(0.0, 1.0);
    const double s2 = std::sin(theta) * std::sin(theta);
    const double c0 = std::cos(theta);
    Coefficients out;
    for (int pol = 0; pol < 2; ++pol) {
        cd m11 = 1.0, m12 = 0.0, m21 = 0.0, m22 = 1.0;
        for (const Layer& l : layers) {
            const cd k = std::sqrt(l.mu * l.eps - s2);
            const cd y = pol == 0 ? k / l.mu : l.eps / k;
            const cd d = k0 * l.thickness * k;
            const cd a11 = std::cos(d), a12 = j * std::sin(d) / y, a21 = j * y * std::sin(d),
                     a22 = std::cos(d);
            const cd n11 = m11 * a11 + m12 * a21, n12 = m11 * a12 + m12 * a22;
            const cd n21 = m21 * a11 + m22 * a21, n22 = m21 * a12 + m22 * a22;
            m11 = n11, m12 = n12, m21 = n21, m22 = n22;
        }
        const double y0 = pol == 0 ? c0 : 1.0 / c0;
        const cd b = m11 + m12 * y0, c = m21 + m22 * y0;
        const cd rho = (y0 * b - c) / (y0 * b + c);
        const cd tau = 2.0 * y0 / (y0 * b + c);
        if (pol == 0) {
            out.r_perp = rho;
            out.t_perp = tau;
        } else {
            out.r_par = -rho;  // admittance form of the parallel reflection has the other sign
            out.t_par = tau;
        }
    }
    return out;
}

}  // namespace slab_reference
