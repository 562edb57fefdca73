# Helpers the window checks under Wine share (sourced): finding the form's X
# window on the display in DISPLAY and reading its screenshot.

# Regions of the form (x y width height), as main_form.ui places them.
declare -A region=(
    [temperature display]="24 32 85 60"
    [humidity display]="24 128 85 60"
    [LEVEL lamp]="24 201 17 17"
)

geometry_of() {  # "x y w h" -> ImageMagick's WxH+X+Y
    local x y w h
    read -r x y w h <<<"$1"
    echo "${w}x${h}+${x}+${y}"
}

# The X window titled "Sotra Monitor", if there is one.
window_id() {
    xwininfo -root -tree 2>/dev/null | awk '/"Sotra Monitor":/ { print $1; exit }'
}

window_size() {
    xwininfo -id "$1" | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w "x" h }'
}

# Red pixels in the temperature display: "--" lights two segments, a
# reading far more.
red_pixels() {
    convert "$1" -crop "$(geometry_of "${region[temperature display]}")" +repage \
        -fuzz 20% -fill black +opaque '#ff0000' -fill white -opaque '#ff0000' \
        -format '%[fx:int(mean*w*h+0.5)]\n' info:
}
kReadingRedPixels=400  # "--" lights some 340

# Waits (up to 50 s: a fresh prefix on a busy machine starts slowly) for the
# window of process PID to show a reading and saves its screenshot to PNG.
# Prints what it saw; fails without a reading.
shoot_reading() {  # shoot_reading NAME PID PNG
    local name=$1 pid=$2 png=$3 id="" reds=0
    for _ in $(seq 500); do
        id=$(window_id)
        if [ -n "$id" ] && import -window "$id" "$png" 2>/dev/null; then
            reds=$(red_pixels "$png")
            [ "$reds" -gt "$kReadingRedPixels" ] && break
        fi
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    [ -n "$id" ] && echo "$name: window $id, $(window_size "$id"), $reds red pixels in the temperature display"
    [ -n "$id" ] && [ "$reds" -gt "$kReadingRedPixels" ]
}

# Stops process PID and waits until its window has gone.
stop_program() {
    kill "$1" 2>/dev/null
    wait "$1" 2>/dev/null
    for _ in $(seq 50); do
        [ -z "$(window_id)" ] && return 0
        sleep 0.1
    done
}
