#!/usr/bin/env python3
"""The worked example's two design cases worked by hand: the expectations of tests/test_risultati.cpp.

Run: python3 dimensionamento.py. Two occupants, U 0.5 W/(m2 K) over 100 m2, no other gains, the built-in
basis (summer 32 °C and 70 %, room 26 °C; winter -5 °C and 90 %, room 20 °C; the room at 50 %). Plain double
arithmetic, the formulas as the calculation states them: the room balance, the summer and winter flow
searches, the states, and from them the quantities that size the unit.
"""
import math

P = 101325.0

def ps(t):
    a, c, b = (22.376, 271.68, 6.4146) if t < 0 else (17.438, 239.78, 6.4147)
    return math.exp(b + a * t / (c + t))

def t_ps(sel, pv):
    a, c, b = (22.376, 271.68, 6.4146) if sel < 0 else (17.438, 239.78, 6.4147)
    L = math.log(pv) - b
    return c * L / (a - L)

def x_ur(t, ur): return 0.622 * ur * ps(t) / (P - ur * ps(t))
def h_tx(t, x): return 1.006 * t + x * (2501 + 1.875 * t)
def t_hx(h, x): return (h - 2501 * x) / (1.006 + 1.875 * x)
def pv_x(x): return 101325 * x / (0.622 + x)
def ur_tx(t, x): return P * x / (0.622 + x) / ps(t)
def t_rug(x):
    pv = P * x / (0.622 + x)
    w = t_ps(0, pv)
    return w if w >= 0 else t_ps(-1, pv)
def v_tx(t, x): return 287.042 * (t + 273.15) * (1 + 1.607858 * x) / P
def t_bu(t, x):
    f = lambda tw: ((2501 - 2.326 * tw) * x_ur(tw, 1) - 1.006 * (t - tw)) / (2501 + 1.86 * t - 4.186 * tw) - x
    lo, hi = -50.0, 50.0
    while hi - lo > 1e-12:
        m = (lo + hi) / 2
        if f(m) < 0: lo = m
        else: hi = m
    return (lo + hi) / 2

ve = 2 * (15 / 3600) * 1.2
W = 2 * 90 / 3600000
Qint = 130.0

def bilancio(tA, te, rad, urE):
    Qve = (tA - te) * (ve * 1000)
    cs = 0.5 * 100 * (tA - te) + Qve - Qint - rad
    Qtr = -(cs - Qve) / 1000
    Qamb = W * 2570.375 + Qtr
    xA = x_ur(tA, 0.5); xE = x_ur(te, urE)
    return dict(tA=tA, te=te, xA=xA, hA=h_tx(tA, xA), xE=xE, hE=h_tx(te, xE), Q=Qamb,
                k=Qamb / W if W > 1e-6 else 99999)

def miscela(c, F):
    return ((F - ve) * c['xA'] + ve * c['xE']) / F, ((F - ve) * c['hA'] + ve * c['hE']) / F

def estivo(c):
    F = ve
    while True:
        while True:
            xI = max(c['xA'] - W / F, 0.0001); hI = c['hA'] - c['Q'] / F; tI = t_hx(hI, xI)
            if tI > c['tA'] - 12 and tI > t_ps(tI, pv_x(xI)): break
            F *= 1.1
        x1 = xI; t1 = t_ps(tI, pv_x(x1)); h1 = h_tx(t1, x1)
        fredda = t1 < 5
        if fredda: F *= 1.1
        xM, hM = miscela(c, F)
        if not fredda: break
    x2 = xM; t2 = t_ps(tI, pv_x(x2)); h2 = h_tx(t2, x2)
    BF = (h1 - hM) * F; BC = (hI - h1) * F
    if BF > 0: BC += BF; BF = 0
    return F, dict(E=(c['te'], c['xE'], c['hE']), A=(c['tA'], c['xA'], c['hA']), I=(tI, xI, hI),
                   M=(t_hx(hM, xM), xM, hM), uno=(t1, x1, h1), due=(t2, x2, h2)), BC, BF

def invernale(c):
    F = ve
    while True:
        xI = max(c['xA'] - W / F, 0.0001); de = c['Q'] / F; hI = c['hA'] - de; tI = t_hx(hI, xI)
        calda = tI > c['tA'] + 12
        if calda: F *= 1.1
        xM, hM = miscela(c, F)
        if xM > xI:
            xI = xM; hI = (xI - c['xA']) * c['k'] + c['hA']; de = hI - c['hA']
            F = abs(c['Q'] / de); xM, hM = miscela(c, F)
        if not calda: break
    x1 = xI
    if xI > xM: t1 = t_ps(tI, pv_x(x1)); h1 = h_tx(t1, x1)
    else: x1, h1 = xM, hM
    if c['xE'] > xM: x1, h1 = xM, hM
    x2, h2 = xM, h1
    BC = (hI - hM) * F; BF = 0.0
    if BC < 0: BF = BC; BC = 0.0
    st = dict(E=(c['te'], c['xE'], c['hE']), A=(c['tA'], c['xA'], c['hA']), I=(t_hx(hI, xI), xI, hI),
              M=(t_hx(hM, xM), xM, hM), uno=(t_hx(h1, x1), x1, h1), due=(t_hx(h2, x2), x2, h2))
    return F, st, BC, BF

for nome, c, ciclo in (("estivo", bilancio(26, 32, 300, 0.7), estivo),
                       ("invernale", bilancio(20, -5, 0, 0.9), invernale)):
    F, s, BC, BF = ciclo(c)
    print(f"{nome}: portata_tot {F!r} kg/s = {F * v_tx(*s['I'][:2]) * 3600!r} m3/h, "
          f"portata_ve {ve * v_tx(*s['E'][:2]) * 3600!r} m3/h, pot_BC {BC!r} kW, pot_BF {BF!r} kW")
    if nome == "estivo":
        (tM, xM, hM), (t1, x1, h1) = s['M'], s['uno']
        print(f"  condensa {F * (xM - x1)!r} kg/s, rapporto sensibile "
              f"{(1.006 + 1.875 * xM) * (tM - t1) / (hM - h1)!r}")
    else:
        print(f"  umidificazione {F * (s['uno'][1] - s['due'][1])!r} kg/s")
    for k, (t, x, h) in s.items():
        print(f"  {k}: t {t!r} x {x!r} h {h!r} ur {ur_tx(t, x)!r} t_rug {t_rug(x)!r} "
              f"t_bu {t_bu(t, x)!r} v {v_tx(t, x)!r}")
