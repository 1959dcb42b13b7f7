# Sorts the pixels of a picture of the scene into what drew them.
#
# Input: lines "COUNT R G B" (distinct colours with their pixel counts, 8 bits a channel).
# Output: "black N", "ball N", "white N", "patch C N" for each terrain colour index C seen,
# "other N".
#
# Lighting is white: light 0 has ambient 0.5 and diffuse 1, the global ambient is 0.2, and
# nothing is specular, so a surface of material colour m shows as min(1, k * m) per channel
# with one factor k = 0.7 + max(0, n . l) in [0.7, 1.7] for the whole pixel. The ball is
# white, so it shows as a grey of at least 0.7: "ball" below 253, "white" from 253 on,
# where the brightest lit patches of the light colours saturate to white too. A patch of
# colour index c has the material
# ((c mod 256), (3c mod 256), (2c mod 256)) / 256, and the terrain's indexes are
# 17, 34, ..., 238.
function fits(c, r, g, b,    m, p, i, num, den, k, err, d) {
    m[1] = (c % 256) / 256 * 255
    m[2] = (3 * c % 256) / 256 * 255
    m[3] = (2 * c % 256) / 256 * 255
    p[1] = r; p[2] = g; p[3] = b
    # The factor k from the channels that are not saturated (least squares).
    num = 0; den = 0
    for (i = 1; i <= 3; i++) {
        if (p[i] < 255) { num += p[i] * m[i]; den += m[i] * m[i] }
    }
    if (den == 0) return 0
    k = num / den
    if (k < 0.7 - 0.03 || k > 1.7 + 0.03) return 0
    err = 0
    for (i = 1; i <= 3; i++) {
        d = k * m[i]; if (d > 255) d = 255
        d = d - p[i]; if (d < 0) d = -d
        if (d > err) err = d
    }
    return err <= tolerance
}

BEGIN { tolerance = 3 }

{
    n = $1; r = $2; g = $3; b = $4
    if (r + g + b <= 3) { black += n; next }
    grey = (r - g <= 2 && g - r <= 2 && r - b <= 2 && b - r <= 2 && g - b <= 2 && b - g <= 2)
    if (grey && r >= 253) { white += n; next }
    if (grey && r >= 0.7 * 255 - 3) { ball += n; next }
    found = 0
    for (c = 17; c <= 238; c += 17) {
        if (fits(c, r, g, b)) { patch[c] += n; found = 1; break }
    }
    if (!found) other += n
}

END {
    printf "black %d\nball %d\nwhite %d\n", black, ball, white
    for (c = 17; c <= 238; c += 17) {
        if (c in patch) printf "patch %d %d\n", c, patch[c]
    }
    printf "other %d\n", other
}
